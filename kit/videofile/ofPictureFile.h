#pragma once

#include <opencv2/core/mat.hpp>
#include <string>

#include "ofPictureSize.h"

// A picture file read for a frame: its pixels, or why there are none.
struct ofPictureFile {
  enum class Fault {
    none,
    gone,        // there is no such file (now): removed, or its folder
    unreadable,  // it is there, but cannot be read or decoded whole, or is no picture
    tooLarge,    // its header says more than ofMaxFrameSide a side or ofMaxFramePixels in all
  };
  cv::Mat pixels;  // 8-bit BGR, as OpenCV's imread(IMREAD_COLOR) gives them
  Fault fault = Fault::none;
  ofPictureSize size;  // tooLarge: the size the header says

  // Reads `path` whole, checks the size its header says, then decodes it:
  // PNG and JPEG through decoders that say nothing on the console
  // (ofPngDecoder.h, ofJpegDecoder.h), BMP, PNM, TIFF and WebP through
  // OpenCV, kept quiet (ofQuietDecoders.h).
  static ofPictureFile read(const std::string& path);
};

// Whether the file at `path` begins as a picture of a format ofPictureFile
// reads (ofPictureSize.h).
bool ofIsPictureFile(const std::string& path);
