#include "ChosenCascade.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "HaarFaceDetector.h"

namespace {

// Why a file that would not load cannot be used.
std::string whyNot(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  errno = 0;
  if (!std::ifstream(path)) return errno != 0 ? std::strerror(errno) : "cannot be read";
  return "not a cascade OpenCV can use (a Haar or LBP cascade in its XML or YAML storage), or damaged";
}

}  // namespace

std::unique_ptr<FaceDetector> loadChosenCascade(const char* programName, const TrackerOptions& options) {
  // From the working directory, as the user typed it: an absolute path is
  // not looked for in the data folder.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(options.cascade, error);
  auto detector = std::make_unique<HaarFaceDetector>();
  if (!error && !options.cascade.empty() && detector->load(path.string())) return detector;
  std::fprintf(stderr, "%s: --cascade '%s': %s\n", programName, options.cascade.c_str(),
               options.cascade.empty() ? "not a file name" : whyNot(path).c_str());
  return nullptr;
}
