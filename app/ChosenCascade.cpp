#include "ChosenCascade.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "HaarFaceDetector.h"
#include "ofxCvCascadeCheck.h"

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

ChosenCascade loadChosenCascade(const std::string& file) {
  const std::string named = "--cascade '" + file + "': ";
  if (file.empty()) return {nullptr, ofFailure(named + "not a file name")};
  // From the working directory, as the user typed it: an absolute path is
  // not looked for in the data folder.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error);
  if (error) return {nullptr, ofFailure(named + "not a file name")};
  // Checked and loaded here, so that a file that cannot be used is told in
  // this program's own words, once.
  std::unique_ptr<cv::CascadeClassifier> cascade = ofxCvLoadCheckedCascade(path.string());
  if (!cascade) return {nullptr, ofFailure(named + whyNot(path))};
  return {std::make_unique<HaarFaceDetector>(std::move(cascade), path.string()), ofFailure()};
}
