/*
 * Reads a picture file whole and decodes it, sorting failures into gone, unreadable and too large.
 * The size is read from the bytes' header and checked against the frame limits before any pixels
 * are decoded. PNG and JPEG go to their own decoders, other formats to OpenCV's imdecode under
 * ofQuietDecoders.
 */
#include "ofPictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <opencv2/imgcodecs.hpp>
#include <optional>

#include "ofFrameNotice.h"
#include "ofJpegDecoder.h"
#include "ofPngDecoder.h"
#include "ofQuietDecoders.h"

namespace {

// An open file, closed when it goes.
class Descriptor {
 public:
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; fstat then rejects it as not
  // regular.
  explicit Descriptor(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int fd() const { return fd_; }

 private:
  const int fd_;
};

// Up to `most` bytes of the file, all of it by default; empty when it is
// not a regular file or cannot be read, with `gone` set when it is not there.
std::optional<std::string> contents(const std::string& path, bool& gone, size_t most = SIZE_MAX) {
  const Descriptor file(path);
  // errno is read right after the open, before anything else can change it; ENOTDIR means that a
  // part of the path is not a folder.
  gone = file.fd() < 0 && (errno == ENOENT || errno == ENOTDIR);
  struct stat status {};
  if (file.fd() < 0 || fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string bytes;
  // st_size only sizes the reservation; reading goes on to end of file, so a file that grows or
  // shrinks meanwhile is read as it is.
  bytes.reserve(std::min(most, static_cast<size_t>(status.st_size)));
  char block[1 << 16];
  while (bytes.size() < most) {
    const ssize_t got = ::read(file.fd(), block, std::min(sizeof block, most - bytes.size()));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.append(block, static_cast<size_t>(got));
  }
  return bytes;
}

bool tooLarge(const ofPictureSize& size) {
  // Each side and the pixel count are checked against the frame limits.
  return size.width > ofMaxFrameSide || size.height > ofMaxFrameSide || size.width * size.height > ofMaxFramePixels;
}

cv::Mat decode(const std::string& bytes) {
  switch (ofPictureFormatOf(bytes)) {
    case ofPictureFormat::png:
      return ofDecodePng(bytes);
    case ofPictureFormat::jpeg:
      return ofDecodeJpeg(bytes);
    case ofPictureFormat::none:
      return cv::Mat();
    default: {
      const ofQuietDecoders quiet;
      const cv::Mat buffer(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data()));  // only read
      // Colour, 8 bits a channel, whatever the file holds.
      return cv::imdecode(buffer, cv::IMREAD_COLOR);
    }
  }
}

}  // namespace

ofPictureFile ofPictureFile::read(const std::string& path) {
  bool gone = false;
  const std::optional<std::string> bytes = contents(path, gone);
  // A file that is not there is told apart from one that is there but cannot be read.
  if (!bytes) return {cv::Mat(), gone ? Fault::gone : Fault::unreadable, {}};
  const std::optional<ofPictureSize> size = ofReadPictureSize(*bytes);
  if (!size) return {cv::Mat(), Fault::unreadable, {}};
  if (tooLarge(*size)) return {cv::Mat(), Fault::tooLarge, *size};
  ofPictureFile picture{decode(*bytes), Fault::none, *size};
  // When the decoder gives no pixels, the file is unreadable, though the size from its header is
  // kept.
  if (picture.pixels.empty()) picture.fault = Fault::unreadable;
  return picture;
}

bool ofIsPictureFile(const std::string& path) {
  bool gone = false;
  // Only the first 16 bytes are read to tell the format; a file that cannot be read is no picture.
  const std::optional<std::string> head = contents(path, gone, 16);
  return head && ofPictureFormatOf(*head) != ofPictureFormat::none;
}
