#include "LandmarkModel.h"

#include <cstdio>
#include <string>

std::unique_ptr<const LandmarkFitter> loadLandmarkModel(const char* programName, const TrackerOptions& options) {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(options.landmarkModel);
  if (loaded.fitter) return std::move(loaded.fitter);
  std::string line = std::string(programName) + ": " + loaded.error;
  if (options.landmarkModel == kDebianLandmarkModel) {
    line += std::string("; Debian's package ") + kDebianLandmarkPackage + " installs it (apt-get install " +
            kDebianLandmarkPackage + ")";
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return nullptr;
}
