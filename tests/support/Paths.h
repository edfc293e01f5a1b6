#pragma once

#include <string>

namespace testsupport {

// Where the tests (and the benchmarks and fuzzers) find what the build made
// and what the project holds.

// The build folder, where the programs and data/ are.
std::string buildDir();
// The source tree, the checkout.
std::string sourceDir();
// A program of the build folder: programPath("facetracker").
std::string programPath(const std::string& name);
// The face cascade the build copied into data/.
std::string cascadePath();
// A face photograph of tests/fixtures: fixturePath("astronaut.png").
std::string fixturePath(const std::string& name);
// dlib's 68-point landmark model where Debian installs it, as the programs
// load it by default.
std::string landmarkModelPath();

}  // namespace testsupport
