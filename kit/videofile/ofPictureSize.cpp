/*
 * Reads a picture's width and height from its first bytes without decoding it. ofPictureFormatOf
 * tells the format by its magic bytes, and ofReadPictureSize hands the bytes to the matching
 * parser. The parsers read fixed offsets or walk markers and entries through number(), which gives
 * 0 instead of reading past the end, so a short or damaged header yields zeros or no size rather
 * than an out-of-range read.
 */
#include "ofPictureSize.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

// Unsigned numbers at `at`, big- or little-endian; 0 past the end.
uint32_t number(std::string_view b, size_t at, int count, bool little) {
  // Written so that at + count is never computed: at beyond the end, or fewer than count bytes
  // left, both give 0.
  if (at > b.size() || b.size() - at < static_cast<size_t>(count)) return 0;
  uint32_t value = 0;
  // Each byte is shifted in as the next lower one; little-endian reads the bytes from the last
  // back, so bytes 34 12 read as 2 give 0x1234 little-endian and 0x3412 big-endian.
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(b[at + (little ? count - 1 - i : i)]);
  return value;
}
uint32_t big16(std::string_view b, size_t at) { return number(b, at, 2, false); }
uint32_t big32(std::string_view b, size_t at) { return number(b, at, 4, false); }
uint32_t little16(std::string_view b, size_t at) { return number(b, at, 2, true); }
uint32_t little24(std::string_view b, size_t at) { return number(b, at, 3, true); }
uint32_t little32(std::string_view b, size_t at) { return number(b, at, 4, true); }

bool startsWith(std::string_view b, std::string_view magic) { return b.substr(0, magic.size()) == magic; }

std::optional<ofPictureSize> png(std::string_view b) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
  return ofPictureSize{big32(b, 16), big32(b, 20)};
}

std::optional<ofPictureSize> jpeg(std::string_view b) {
  // Markers after the start of image, up to the first start of frame.
  size_t at = 2;
  while (at < b.size()) {
    while (at < b.size() && static_cast<uint8_t>(b[at]) == 0xFF) ++at;
    if (at >= b.size()) break;
    const int marker = static_cast<uint8_t>(b[at++]);
    // Start of image, restart markers and marker 0x01 carry no length field.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    const uint32_t length = big16(b, at);
    // A length below 2 cannot cover its own two bytes and would not move the walk forward.
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie in the C0 to CF range but are not frame headers.
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (b.size() - at < 7) return std::nullopt;  // length, precision, height, width
      // From at come length (2 bytes), precision (1), height (2), width (2): width sits at at+5
      // and height at at+3.
      return ofPictureSize{big16(b, at + 5), big16(b, at + 3)};
    }
    at += length;
  }
  return std::nullopt;
}

std::optional<ofPictureSize> bmp(std::string_view b) {
  // OS/2's header has 16-bit sizes; the others 32-bit, a negative height
  // meaning the top row first.
  if (little32(b, 14) == 12) {
    if (b.size() < 22) return std::nullopt;
    return ofPictureSize{little16(b, 18), little16(b, 20)};
  }
  if (b.size() < 26) return std::nullopt;
  // The height is read as signed 32-bit so that a negative, top-down height becomes its magnitude.
  const long height = static_cast<int32_t>(little32(b, 22));
  return ofPictureSize{static_cast<int32_t>(little32(b, 18)), std::labs(height)};
}

std::optional<ofPictureSize> pnm(std::string_view b) {
  // "P1".."P6", then width and height in decimal, with comments and white space between.
  long numbers[2] = {0, 0};
  size_t i = 2;
  for (long& n : numbers) {
    // A '#' comment runs to the end of its line and is skipped like white space.
    while (i < b.size() && (std::isspace(static_cast<uint8_t>(b[i])) || b[i] == '#')) {
      if (b[i] == '#') {
        while (i < b.size() && b[i] != '\n' && b[i] != '\r') ++i;
      } else {
        ++i;
      }
    }
    if (i >= b.size() || !std::isdigit(static_cast<uint8_t>(b[i]))) return std::nullopt;
    // Digits stop being taken once n reaches 100000000, so n never overflows long.
    for (; i < b.size() && std::isdigit(static_cast<uint8_t>(b[i])) && n < 100000000; ++i) n = n * 10 + (b[i] - '0');
  }
  return ofPictureSize{numbers[0], numbers[1]};
}

std::optional<ofPictureSize> tiff(std::string_view b, bool little) {
  // The first directory's offset is at 4; an offset past the end makes entries 0 and so gives no
  // size.
  const size_t directory = number(b, 4, 4, little);
  ofPictureSize size;
  const uint32_t entries = number(b, directory, 2, little);
  for (uint32_t n = 0; n < entries; ++n) {
    const size_t entry = directory + 2 + 12 * static_cast<size_t>(n);  // tag, type, count, value
    if (entry > b.size() || b.size() - entry < 12) break;
    const uint32_t tag = number(b, entry, 2, little);
    const uint32_t type = number(b, entry + 2, 2, little);
    // A SHORT value sits in the first 2 bytes of the 4-byte value field, read in the file's byte
    // order.
    const long value = type == 3 ? number(b, entry + 8, 2, little) : number(b, entry + 8, 4, little);  // SHORT or LONG
    if (tag == 256) size.width = value;
    if (tag == 257) size.height = value;
  }
  // A missing width or height tag leaves a zero, and then no size.
  if (size.width == 0 || size.height == 0) return std::nullopt;
  return size;
}

std::optional<ofPictureSize> webp(std::string_view b) {
  // 30 bytes reach the last byte any of the three branches reads.
  if (b.size() < 30) return std::nullopt;
  const std::string_view chunk = b.substr(12, 4);
  // The mask keeps the low 14 bits of each 16-bit field.
  if (chunk == "VP8 ") return ofPictureSize{little16(b, 26) & 0x3FFF, little16(b, 28) & 0x3FFF};
  if (chunk == "VP8L") {
    const uint32_t bits = little32(b, 21);
    // Width and height minus one are packed as two 14-bit fields from byte 21; a stored 99 gives
    // 100.
    return ofPictureSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  // Width and height are 24-bit fields, each stored minus one.
  if (chunk == "VP8X") return ofPictureSize{little24(b, 24) + 1L, little24(b, 27) + 1L};
  return std::nullopt;
}

}  // namespace

ofPictureFormat ofPictureFormatOf(std::string_view b) {
  if (startsWith(b, "\x89PNG\r\n\x1a\n")) return ofPictureFormat::png;
  if (startsWith(b, "\xFF\xD8")) return ofPictureFormat::jpeg;
  if (startsWith(b, "BM")) return ofPictureFormat::bmp;
  // b.size() > 2 ensures b[1] exists; two bytes alone are not taken as PNM.
  if (b.size() > 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6') return ofPictureFormat::pnm;
  // The explicit length keeps the zero byte, at which the plain literal would end.
  if (startsWith(b, std::string_view("II*\0", 4)) || startsWith(b, std::string_view("MM\0*", 4))) {
    return ofPictureFormat::tiff;
  }
  if (startsWith(b, "RIFF") && b.substr(8, 4) == "WEBP") return ofPictureFormat::webp;
  return ofPictureFormat::none;
}

std::optional<ofPictureSize> ofReadPictureSize(std::string_view b) {
  switch (ofPictureFormatOf(b)) {
    case ofPictureFormat::png:
      return png(b);
    case ofPictureFormat::jpeg:
      return jpeg(b);
    case ofPictureFormat::bmp:
      return bmp(b);
    case ofPictureFormat::pnm:
      return pnm(b);
    case ofPictureFormat::tiff:
      // TIFF's "II" start means little-endian, "MM" big-endian.
      return tiff(b, b[0] == 'I');
    case ofPictureFormat::webp:
      return webp(b);
    case ofPictureFormat::none:
      break;
  }
  return std::nullopt;
}
