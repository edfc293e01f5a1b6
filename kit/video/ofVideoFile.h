#pragma once

#include <memory>
#include <string>

#include "ofFailure.h"
#include "ofFrameSource.h"

// Frames of a recording: a video, a picture or an image sequence, read by
// the video-file module (kit/videofile, ofVideoFileSource.h tells what it
// plays and how). The module brings OpenCV's video and image decoding,
// FFmpeg, GStreamer and GDAL, which take a second or more to load: it is
// loaded here, when a recording is opened, not when the program starts.
//
// The module is looked for beside the running executable, then in the
// installed module folder found from the executable's folder
// (OF_MODULE_DIR_FROM_EXECUTABLE, such as "../lib/NAME/"). It stays loaded
// while the source lives.
struct ofVideoFile {
  std::unique_ptr<ofFrameSource> source;  // opened, ready to read
  // Why there is none: the module cannot be loaded ("the video-file module
  // cannot be loaded: ..."), or the recording cannot be played ("cannot read
  // frames from PATH", ": not a regular file" for a FIFO, a device or a
  // folder).
  ofFailure failure;
};

ofVideoFile ofOpenVideoFile(const std::string& path, int width, int height, double framesPerSecond = 30.0);

// What the module exports: a new source for `path`, not yet opened, owned
// by the caller (deleted through ofFrameSource's virtual destructor while
// the module is loaded).
using ofNewVideoFileSourceFunction = ofFrameSource* (*)(const char* path, double framesPerSecond);
constexpr const char* kVideoFileModuleEntry = "ofNewVideoFileSource";
