#include "LandmarkModel.h"

#include "DebianLandmarkModel.h"

LandmarkModel loadLandmarkModel(const std::string& file) {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(file);
  if (loaded.fitter) return {std::move(loaded.fitter), ofFailure()};
  std::string why = loaded.failure.why();
  if (file == kDebianLandmarkModel) {
    why += std::string("; Debian's package ") + kDebianLandmarkPackage + " installs it (apt-get install " +
           kDebianLandmarkPackage + ")";
  }
  return {nullptr, ofFailure(why)};
}
