/*
 * Reads a fixture's whitespace-separated x y pairs into each landmark in turn, and throws, naming
 * the path, once a number cannot be read from a missing, short or malformed file.
 */
#include "Landmarks.h"

#include <fstream>
#include <stdexcept>

#include "Paths.h"

namespace gesturetest {

FaceLandmarks fixtureLandmarks(const std::string& fileName) {
  const std::string path = testsupport::fixturePath(fileName);
  std::ifstream in(path);
  FaceLandmarks points;
  for (ofVec2f& p : points) {
    if (!(in >> p.x >> p.y)) throw std::runtime_error("cannot read 68 points from " + path);
  }
  return points;
}

}  // namespace gesturetest
