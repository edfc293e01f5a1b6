// The entry point by which the video-file module is loaded (ofVideoFile.h).
#include "ofVideoFile.h"
#include "ofVideoFileSource.h"

extern "C" __attribute__((visibility("default"))) ofFrameSource* ofNewVideoFileSource(const char* path,
                                                                                       double framesPerSecond) {
  return new ofVideoFileSource(path, framesPerSecond);
}
