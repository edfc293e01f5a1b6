#pragma once

#include <string>

// The largest picture a frame source takes: more than this many pixels a
// side, or in all, is left out before it is decoded (ofFrameNotice::tooLarge).
constexpr long ofMaxFrameSide = 8192;
constexpr long ofMaxFramePixels = 40'000'000;

// Something that happened to the frames while they were delivered: the
// source stopped delivering, or delivered again, or a frame had to be left
// out. Its caller decides what to tell the user.
struct ofFrameNotice {
  enum class Kind {
    stopped,        // the source stopped delivering (a camera unplugged, a recording's files gone)
    deliversAgain,  // it delivers again after a stop
    missing,        // no file for frames first..last of a numbered sequence
    unreadable,     // the file is there but cannot be decoded
    tooLarge,       // the picture is larger than a frame source takes
    damaged,        // a video whose decoder found frames it could not decode whole
  };
  Kind kind;
  // The file left out (for missing: the first one missing; for damaged: the
  // video); for stopped and deliversAgain, the recording (empty: a camera).
  std::string first;
  std::string last;  // missing: the last one missing (the same when one)
  long width = 0;     // tooLarge: the size the picture says it has
  long height = 0;
};
