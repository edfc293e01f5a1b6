#pragma once

#include <optional>
#include <string_view>

// The picture formats a recording's frames may be in, told by their first
// bytes (ofPictureFormatOf needs at most 16).
enum class ofPictureFormat { none, png, jpeg, bmp, pnm, tiff, webp };
ofPictureFormat ofPictureFormatOf(std::string_view head);

// The size a picture file says it has, read from its header without
// decoding it, so that a picture too large to hold can be refused before
// any memory is spent on it.
struct ofPictureSize {
  long width = 0;
  long height = 0;
};

// The size in the header of a PNG, JPEG, BMP, PNM (PBM, PGM, PPM), TIFF or
// WebP file, given its bytes. Empty for another format, or a header that
// holds no size.
std::optional<ofPictureSize> ofReadPictureSize(std::string_view bytes);
