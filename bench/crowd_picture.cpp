// Writes a picture of a crowd for the benchmarks: COUNT (up to 4) copies of
// the astronaut's head, the face about 55 pixels wide, over the coffee
// photograph (a textured picture without a face, as a room is), 320 x 240.
//   crowd_picture COUNT OUT.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Scenes.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crowd_picture COUNT OUT.png\n");
    return 2;
  }
  const cv::Mat astronaut = testsupport::fixture("astronaut.png");
  cv::Mat scene = testsupport::fixture("coffee_noface.png");
  if (astronaut.empty() || scene.empty()) return 1;
  cv::Mat head;
  // The head, with the margin the cascade needs around it.
  cv::resize(astronaut(cv::Rect(70, 6, 182, 182)), head, cv::Size(84, 84), 0, 0, cv::INTER_AREA);
  const cv::Point places[] = {{20, 12}, {216, 12}, {20, 140}, {216, 140}};
  for (int i = 0; i < std::min(std::atoi(argv[1]), 4); ++i) head.copyTo(scene(cv::Rect(places[i], head.size())));
  if (!cv::imwrite(argv[2], scene)) {
    std::fprintf(stderr, "crowd_picture: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
