#include "ofPictureSize.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The first `count` bytes of the file (fewer if it is shorter).
Bytes head(std::ifstream& file, size_t count) {
  Bytes bytes(count);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

uint32_t big16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t big32(const uint8_t* p) { return big16(p) << 16 | big16(p + 2); }
uint32_t little16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t little32(const uint8_t* p) { return little16(p + 2) << 16 | little16(p); }
uint32_t little24(const uint8_t* p) { return uint32_t(p[2]) << 16 | little16(p); }

bool startsWith(const Bytes& bytes, const char* magic) {
  const size_t n = std::strlen(magic);
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

std::optional<ofPictureSize> png(const Bytes& b) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  return ofPictureSize{big32(&b[16]), big32(&b[20])};
}

std::optional<ofPictureSize> jpeg(std::ifstream& file) {
  // Markers after the start of image, up to the first start of frame.
  file.clear();
  file.seekg(2);
  for (int markers = 0; markers < 10000; ++markers) {
    int byte = file.get();
    while (byte == 0xFF) byte = file.get();
    if (byte == EOF) return std::nullopt;
    const int marker = byte;
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    const Bytes length = head(file, 2);
    if (length.size() < 2 || big16(length.data()) < 2) return std::nullopt;
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      const Bytes frame = head(file, 5);  // precision, height, width
      if (frame.size() < 5) return std::nullopt;
      return ofPictureSize{big16(&frame[3]), big16(&frame[1])};
    }
    file.seekg(big16(length.data()) - 2, std::ios::cur);
  }
  return std::nullopt;
}

std::optional<ofPictureSize> bmp(const Bytes& b) {
  if (b.size() < 26) return std::nullopt;
  const int32_t height = static_cast<int32_t>(little32(&b[22]));  // negative: top row first
  return ofPictureSize{static_cast<int32_t>(little32(&b[18])), height < 0 ? -static_cast<long>(height) : height};
}

std::optional<ofPictureSize> pnm(const Bytes& b) {
  // "P1".."P6", then width and height in decimal, with comments and white space between.
  long numbers[2] = {0, 0};
  size_t i = 2;
  for (long& number : numbers) {
    while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
      if (b[i] == '#') {
        while (i < b.size() && b[i] != '\n') ++i;
      } else {
        ++i;
      }
    }
    if (i >= b.size() || !std::isdigit(b[i])) return std::nullopt;
    for (; i < b.size() && std::isdigit(b[i]) && number < 100000000; ++i) number = number * 10 + (b[i] - '0');
  }
  return ofPictureSize{numbers[0], numbers[1]};
}

std::optional<ofPictureSize> tiff(std::ifstream& file, bool little) {
  const auto u16 = [little](const uint8_t* p) { return little ? little16(p) : big16(p); };
  const auto u32 = [little](const uint8_t* p) { return little ? little32(p) : big32(p); };
  file.clear();
  file.seekg(4);
  const Bytes offset = head(file, 4);
  if (offset.size() < 4) return std::nullopt;
  file.seekg(u32(offset.data()));
  const Bytes count = head(file, 2);
  if (count.size() < 2) return std::nullopt;
  ofPictureSize size;
  for (uint32_t n = u16(count.data()); n > 0; --n) {
    const Bytes entry = head(file, 12);  // tag, type, count, value
    if (entry.size() < 12) break;
    const uint32_t tag = u16(&entry[0]);
    const uint32_t type = u16(&entry[2]);
    const long value = type == 3 ? u16(&entry[8]) : u32(&entry[8]);  // SHORT or LONG
    if (tag == 256) size.width = value;
    if (tag == 257) size.height = value;
  }
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

std::optional<ofPictureSize> webp(const Bytes& b) {
  if (b.size() < 30) return std::nullopt;
  if (std::memcmp(&b[12], "VP8 ", 4) == 0) return ofPictureSize{little16(&b[26]) & 0x3FFF, little16(&b[28]) & 0x3FFF};
  if (std::memcmp(&b[12], "VP8L", 4) == 0) {
    const uint32_t bits = little32(&b[21]);
    return ofPictureSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (std::memcmp(&b[12], "VP8X", 4) == 0) return ofPictureSize{little24(&b[24]) + 1L, little24(&b[27]) + 1L};
  return std::nullopt;
}

}  // namespace

std::optional<ofPictureSize> ofReadPictureSize(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const Bytes b = head(file, 64);
  if (startsWith(b, "\x89PNG\r\n\x1a\n")) return png(b);
  if (startsWith(b, "\xFF\xD8")) return jpeg(file);
  if (startsWith(b, "BM")) return bmp(b);
  if (b.size() > 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6') return pnm(b);
  if (startsWith(b, "II*")) return tiff(file, true);
  if (startsWith(b, "MM")) return b.size() > 3 && b[2] == 0 && b[3] == 42 ? tiff(file, false) : std::nullopt;
  if (startsWith(b, "RIFF") && b.size() >= 12 && std::memcmp(&b[8], "WEBP", 4) == 0) return webp(b);
  return std::nullopt;
}
