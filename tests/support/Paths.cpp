/*
 * Builds locations from two directories the build must define as macros; compilation stops if
 * either is missing. The landmark model path is the constant kDebianLandmarkModel, not a path
 * under either directory.
 */
#include "Paths.h"

#include "DebianLandmarkModel.h"

#ifndef FACETRACKER_BUILD_DIR
#error "FACETRACKER_BUILD_DIR must be defined by the build"
#endif
#ifndef FACETRACKER_SOURCE_DIR
#error "FACETRACKER_SOURCE_DIR must be defined by the build"
#endif

namespace testsupport {

std::string buildDir() { return FACETRACKER_BUILD_DIR; }
std::string sourceDir() { return FACETRACKER_SOURCE_DIR; }
std::string programPath(const std::string& name) { return buildDir() + "/" + name; }
std::string cascadePath() { return buildDir() + "/data/haarcascade_frontalface_default.xml"; }
std::string fixturePath(const std::string& name) { return sourceDir() + "/tests/fixtures/" + name; }
std::string landmarkModelPath() { return kDebianLandmarkModel; }

}  // namespace testsupport
