#include "ofLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char* prefixFor(int level) {
  switch (level) {
    case OF_LOG_VERBOSE: return "OF_VERBOSE: ";
    case OF_LOG_NOTICE: return "OF_NOTICE: ";
    case OF_LOG_WARNING: return "OF_WARNING: ";
    case OF_LOG_ERROR: return "OF_ERROR: ";
    default: return "OF_FATAL_ERROR: ";
  }
}

}  // namespace

void ofLog(int level, const char* format, ...) {
  if (level < OF_LOG_THRESHOLD) return;
  std::fputs(prefixFor(level), stdout);
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  // Log lines are rare and announce trouble: make sure they are seen even if
  // the process dies right after.
  std::fflush(stdout);
}
