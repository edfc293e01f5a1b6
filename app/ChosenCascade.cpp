#include "ChosenCascade.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "HaarFaceDetector.h"
#include "ofxCvCascadeCheck.h"

ChosenCascade loadChosenCascade(const std::string& file) {
  const std::string named = "--cascade '" + file + "': ";
  if (file.empty()) return {nullptr, 0, ofFailure(named + "not a file name")};
  // From the working directory, as the user typed it: an absolute path is
  // not looked for in the data folder.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error);
  if (error) return {nullptr, 0, ofFailure(named + "not a file name")};
  // Checked and loaded here, so that a file that cannot be used is told in
  // this program's own words, once.
  ofxCvCheckedCascade cascade = ofxCvLoadCheckedCascade(path.string());
  if (cascade.failure) return {nullptr, 0, ofFailure(named + cascade.failure.why())};
  const cv::Size window = cascade.classifier->getOriginalWindowSize();
  return {std::make_unique<HaarFaceDetector>(std::move(cascade.classifier), path.string()),
          std::max(window.width, window.height), ofFailure()};
}
