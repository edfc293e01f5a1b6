// facetracker-replay FILE: the face tracker with the camera replaced by a
// recorded video or an image sequence (a pattern such as frame_%03d.png),
// played at 30 frames per second and looped. Everything else is as in
// facetracker: the window, Escape, the report to localhost:12345.
#include <cstdio>
#include <memory>

#include "ofVideoFileSource.h"
#include "runTracker.h"
#include "testApp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: facetracker-replay FILE  (a video, or an image sequence such as frame_%%03d.png)\n");
    return 2;
  }
  auto source = std::make_unique<ofVideoFileSource>(argv[1]);
  if (!source->open(320, 240)) {
    std::fprintf(stderr, "facetracker-replay: cannot read frames from %s\n", argv[1]);
    return 1;
  }

  auto* app = new testApp();
  app->grabber.setFrameSource(std::move(source));
  runTracker(app);
}
