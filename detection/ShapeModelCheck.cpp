#include "ShapeModelCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <streambuf>
#include <vector>

namespace {

constexpr std::uint64_t kMaxParts = 10000;
constexpr std::uint64_t kMaxCascades = 1000;
// Enough for trees 30 levels deep; a real model's have 4 or 5.
constexpr std::uint64_t kMaxSplits = (std::uint64_t{1} << 30) - 1;
constexpr double kMaxMagnitude = 1000;
// dlib's float_details marks infinities and NaN with exponents from here up.
constexpr std::uint64_t kSpecialExponent = 32000;

// What a check found wrong: caught in checkShapeModel, never let out.
struct Rejected {
  std::string reason;
};

// Whether mantissa * 2^exponent is at most kMaxMagnitude in magnitude,
// without working it out for most numbers: a model holds millions.
bool withinMagnitude(std::int64_t mantissa, std::int64_t exponent) {
  if (exponent >= static_cast<std::int64_t>(kSpecialExponent)) return false;  // infinite or NaN
  if (mantissa == 0) return true;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(mantissa < 0 ? -mantissa : mantissa);
  const int bits = 64 - __builtin_clzll(magnitude);
  // magnitude * 2^exponent lies in [2^(bits - 1 + exponent), 2^(bits + exponent)).
  if (bits + exponent <= 9) return true;    // below 512
  if (bits - 1 + exponent >= 10) return false;  // 1024 or more
  return std::fabs(std::ldexp(static_cast<double>(magnitude), static_cast<int>(exponent))) <= kMaxMagnitude;
}

// Reads dlib's serialized numbers from a stream buffer, counting the bytes.
class Reader {
 public:
  Reader(std::streambuf& buffer, std::uint64_t size) : buffer_(buffer), size_(size) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t left() const { return size_ - offset_; }

  // dlib's integer: a control byte (bit 7 the sign, bits 0-3 the byte count,
  // the others 0) and that many bytes of the magnitude, least significant
  // first. The magnitude must fit `maxMagnitude`.
  std::uint64_t readMagnitude(bool allowNegative, std::size_t maxBytes, std::uint64_t maxMagnitude,
                              bool& negative, const char* what) {
    const std::uint64_t at = offset_;
    const unsigned control = readByte(what);
    negative = (control & 0x80) != 0;
    const unsigned count = control & 0x0F;
    if ((control & 0x70) != 0 || count == 0 || count > maxBytes || (negative && !allowNegative)) {
      reject("byte " + std::to_string(at) + " does not start " + what);
    }
    std::uint64_t magnitude = 0;
    if (end_ - next_ >= static_cast<std::ptrdiff_t>(count)) {
      // The usual case, all in the chunk at hand.
      for (unsigned i = 0; i < count; ++i) magnitude |= std::uint64_t{static_cast<unsigned char>(next_[i])} << (8 * i);
      next_ += count;
      offset_ += count;
    } else {
      for (unsigned i = 0; i < count; ++i) magnitude |= std::uint64_t{readByte(what)} << (8 * i);
    }
    if (magnitude > maxMagnitude) reject(std::string(what) + " at byte " + std::to_string(at) + " is out of range");
    return magnitude;
  }

  std::uint64_t readUnsigned(const char* what) {
    bool negative = false;
    return readMagnitude(false, 8, std::numeric_limits<std::uint64_t>::max(), negative, what);
  }

  std::int64_t readSigned(std::size_t bytes, const char* what) {
    bool negative = false;
    const std::uint64_t maxMagnitude = (std::uint64_t{1} << (8 * bytes - 1)) - 1;
    const std::uint64_t magnitude = readMagnitude(true, bytes, maxMagnitude, negative, what);
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
  }

  // dlib's float: a 64-bit mantissa and a 16-bit exponent, as integers.
  double readNumber(const char* what) {
    const std::uint64_t at = offset_;
    const std::int64_t mantissa = readSigned(8, what);
    const std::int64_t exponent = readSigned(2, what);
    if (!withinMagnitude(mantissa, exponent)) {
      reject(std::string(what) + " at byte " + std::to_string(at) + " is not a number of at most " +
             std::to_string(static_cast<int>(kMaxMagnitude)) + " in magnitude");
    }
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent));
  }

  // A count of elements that each take at least `minBytes`.
  std::uint64_t readCount(std::uint64_t minBytes, std::uint64_t maxCount, const char* what) {
    const std::uint64_t at = offset_;
    const std::uint64_t count = readUnsigned(what);
    if (count > maxCount || count > left() / minBytes) {
      reject(std::string(what) + " at byte " + std::to_string(at) + " is " + std::to_string(count) +
             ", more than the file can hold");
    }
    return count;
  }

  // A dlib matrix with one column of `rows` numbers: the sizes (negated in
  // dlib's current form), then the numbers.
  void readColumn(std::uint64_t rows, const char* what) {
    const std::uint64_t at = offset_;
    const std::int64_t r = readSigned(8, what);
    const std::int64_t c = readSigned(8, what);
    const bool negated = r < 0 || c < 0;
    if ((negated ? -r : r) != static_cast<std::int64_t>(rows) || (negated ? -c : c) != 1) {
      reject(std::string(what) + " at byte " + std::to_string(at) + " is not a column of " +
             std::to_string(rows) + " numbers");
    }
    for (std::uint64_t i = 0; i < rows; ++i) readNumber(what);
  }

  [[noreturn]] static void reject(const std::string& reason) { throw Rejected{reason}; }

 private:
  unsigned readByte(const char* what) {
    if (next_ == end_) refill(what);
    ++offset_;
    return static_cast<unsigned char>(*next_++);
  }

  // Reads in chunks: a model is about 20 million numbers.
  void refill(const char* what) {
    const std::uint64_t wanted = std::min<std::uint64_t>(chunk_.size(), size_ - offset_);
    const std::streamsize got = wanted == 0 ? 0 : buffer_.sgetn(chunk_.data(), static_cast<std::streamsize>(wanted));
    if (got <= 0) reject("the file ends at byte " + std::to_string(offset_) + ", inside " + what);
    next_ = chunk_.data();
    end_ = next_ + got;
  }

  std::streambuf& buffer_;
  const std::uint64_t size_;
  std::uint64_t offset_ = 0;
  std::array<char, 1 << 16> chunk_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

// The smallest encodings: an integer is 2 bytes, a number 4.
constexpr std::uint64_t kIntegerBytes = 2;
constexpr std::uint64_t kNumberBytes = 2 * kIntegerBytes;

bool isPowerOfTwo(std::uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

void checkModel(Reader& in, std::vector<double>& initialShape) {
  if (in.readSigned(4, "the version") != 1) Reader::reject("the version is not 1");

  // The initial shape: how many parts every later column has.
  const std::uint64_t at = in.offset();
  const std::int64_t r = in.readSigned(8, "the initial shape");
  const std::int64_t c = in.readSigned(8, "the initial shape");
  const bool negated = r < 0 || c < 0;
  const std::int64_t rows = negated ? -r : r;
  if ((negated ? -c : c) != 1 || rows < 2 || rows % 2 != 0 ||
      static_cast<std::uint64_t>(rows) > 2 * kMaxParts) {
    Reader::reject("the initial shape at byte " + std::to_string(at) + " is not a column of 2 to " +
                   std::to_string(2 * kMaxParts) + " coordinates");
  }
  const auto coordinates = static_cast<std::uint64_t>(rows);
  initialShape.clear();
  for (std::uint64_t i = 0; i < coordinates; ++i) initialShape.push_back(in.readNumber("the initial shape"));
  const std::uint64_t parts = coordinates / 2;

  // The forests: one per cascade. A split's pixel indices are checked
  // against the cascade's pixels, which come later.
  const std::uint64_t cascades = in.readCount(kIntegerBytes, kMaxCascades, "the cascade count");
  std::vector<std::uint64_t> pixelsNeeded(cascades, 0);
  const std::uint64_t leafBytes = 2 * kIntegerBytes + coordinates * kNumberBytes;
  for (std::uint64_t cascade = 0; cascade < cascades; ++cascade) {
    const std::uint64_t trees = in.readCount(2 * kIntegerBytes + leafBytes,
                                             std::numeric_limits<std::uint64_t>::max(), "a tree count");
    for (std::uint64_t tree = 0; tree < trees; ++tree) {
      const std::uint64_t splits = in.readCount(2 * kIntegerBytes + kNumberBytes, kMaxSplits, "a split count");
      for (std::uint64_t split = 0; split < splits; ++split) {
        for (int end = 0; end < 2; ++end) {
          const std::uint64_t pixel = in.readUnsigned("a split");
          if (pixel >= pixelsNeeded[cascade]) pixelsNeeded[cascade] = pixel + 1;
        }
        in.readNumber("a split's threshold");
      }
      const std::uint64_t leavesAt = in.offset();
      const std::uint64_t leaves = in.readCount(leafBytes, kMaxSplits + 1, "a leaf count");
      if (leaves != splits + 1 || !isPowerOfTwo(leaves)) {
        Reader::reject("the tree at byte " + std::to_string(leavesAt) + " has " + std::to_string(leaves) +
                       " leaves for " + std::to_string(splits) + " splits");
      }
      for (std::uint64_t leaf = 0; leaf < leaves; ++leaf) in.readColumn(coordinates, "a leaf");
    }
  }

  // Each cascade's feature pixels: an anchor part each, then an offset each.
  std::vector<std::uint64_t> pixels(cascades, 0);
  if (in.readCount(kIntegerBytes, kMaxCascades, "the anchor lists' count") != cascades) {
    Reader::reject("the anchor lists do not number one per cascade");
  }
  for (std::uint64_t cascade = 0; cascade < cascades; ++cascade) {
    pixels[cascade] = in.readCount(kIntegerBytes, std::numeric_limits<std::uint64_t>::max(), "an anchor count");
    if (pixels[cascade] < pixelsNeeded[cascade]) {
      Reader::reject("cascade " + std::to_string(cascade) + " has " + std::to_string(pixels[cascade]) +
                     " feature pixels, but its splits use " + std::to_string(pixelsNeeded[cascade]));
    }
    for (std::uint64_t i = 0; i < pixels[cascade]; ++i) {
      const std::uint64_t anchorAt = in.offset();
      if (in.readUnsigned("an anchor") >= parts) {
        Reader::reject("the anchor at byte " + std::to_string(anchorAt) + " names no part");
      }
    }
  }
  if (in.readCount(kIntegerBytes, kMaxCascades, "the offset lists' count") != cascades) {
    Reader::reject("the offset lists do not number one per cascade");
  }
  for (std::uint64_t cascade = 0; cascade < cascades; ++cascade) {
    if (in.readCount(2 * kNumberBytes, std::numeric_limits<std::uint64_t>::max(), "an offset count") !=
        pixels[cascade]) {
      Reader::reject("cascade " + std::to_string(cascade) + " has not one offset per anchor");
    }
    for (std::uint64_t i = 0; i < 2 * pixels[cascade]; ++i) in.readNumber("an offset");
  }
}

}  // namespace

ofFailure checkShapeModel(std::istream& in, std::uint64_t size, std::vector<double>* initialShape) {
  std::streambuf* buffer = in.rdbuf();
  if (buffer == nullptr) return ofFailure("there is nothing to read");
  Reader reader(*buffer, size);
  std::vector<double> shape;
  try {
    checkModel(reader, shape);
    if (initialShape != nullptr) initialShape->swap(shape);
  } catch (const Rejected& rejected) {
    return ofFailure(rejected.reason);
  } catch (const std::exception& e) {
    // A stream buffer may throw on a read error (libstdc++'s file buffer does).
    return ofFailure("cannot be read at byte " + std::to_string(reader.offset()) + ": " + e.what());
  }
  return ofFailure();
}
