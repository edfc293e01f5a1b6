/*
 * Reads the orientation tag from a TIFF block's first directory and turns or flips a picture to
 * match.
 */
#include "ofExifOrientation.h"

#include <cstdint>
#include <opencv2/core.hpp>

namespace {

constexpr uint32_t kOrientationTag = 0x0112;

// Reads `count` bytes at `at` as an unsigned number in the block's byte order; the caller checks
// the bounds.
uint32_t read(std::string_view bytes, size_t at, int count, bool little) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const uint32_t byte = static_cast<uint8_t>(bytes[at + (little ? count - 1 - i : i)]);
    value = value << 8 | byte;
  }
  return value;
}

}  // namespace

int ofExifOrientation(std::string_view tiff) {
  if (tiff.size() < 8) return 1;
  const bool little = tiff.substr(0, 2) == "II";
  if (!little && tiff.substr(0, 2) != "MM") return 1;
  const uint32_t directory = read(tiff, 4, 4, little);
  // Leaves room for the two-byte entry count; each entry is then checked whole before it is read.
  if (directory > tiff.size() - 2) return 1;
  const uint32_t entries = read(tiff, directory, 2, little);
  for (uint32_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + 12 * static_cast<size_t>(i);
    if (entry + 12 > tiff.size()) break;
    if (read(tiff, entry, 2, little) != kOrientationTag) continue;
    const uint32_t orientation = read(tiff, entry + 8, 2, little);  // a SHORT, first in its field
    // Values outside 1 to 8 count as no orientation.
    return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
  }
  return 1;
}

cv::Mat ofUpright(const cv::Mat& picture, int orientation) {
  // 2, 3, 4: mirrored or upside down; 5 to 8: rows and columns swapped first.
  cv::Mat out = picture;
  // For 5 to 8 the flip acts on the transposed copy: 6 is transpose, then a left-right mirror,
  // which makes a quarter turn clockwise.
  if (orientation >= 5 && orientation <= 8) cv::transpose(picture, out);
  switch (orientation) {
    case 2:
    case 6:
      cv::flip(out, out, 1);
      break;
    case 3:
    case 7:
      cv::flip(out, out, -1);
      break;
    case 4:
    case 8:
      cv::flip(out, out, 0);
      break;
    default:
      break;
  }
  return out;
}
