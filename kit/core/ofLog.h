#pragma once

// The kit's one log function. A message is printed only when its level is at
// or above the threshold, which is OF_LOG_WARNING for the whole run. A printed
// message is the level's prefix ("OF_WARNING: " ...), the printf-style text and
// a line feed, on standard output.

enum ofLogLevel {
  OF_LOG_VERBOSE = 0,
  OF_LOG_NOTICE = 1,
  OF_LOG_WARNING = 2,
  OF_LOG_ERROR = 3,
  OF_LOG_FATAL_ERROR = 4,
};

// The threshold; nothing changes it.
constexpr int OF_LOG_THRESHOLD = OF_LOG_WARNING;

void ofLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
