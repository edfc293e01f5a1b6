#pragma once

#include <optional>
#include <string>

// The size a picture file says it has, read from its header without
// decoding it, so that a picture too large to hold can be refused before
// any memory is spent on it.
struct ofPictureSize {
  long width = 0;
  long height = 0;
};

// The size in the header of a PNG, JPEG, BMP, PNM (PBM, PGM, PPM), TIFF or
// WebP file. Empty for a file that cannot be read, one in another format,
// or a header that holds no size.
std::optional<ofPictureSize> ofReadPictureSize(const std::string& path);
