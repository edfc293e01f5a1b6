#include "LandmarkModel.h"

#include <string_view>

#include "DebianLandmarkModel.h"

LandmarkModel loadLandmarkModel(const std::string& file) {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(file);
  if (loaded.fitter) return {std::move(loaded.fitter), ofFailure()};
  std::string why = loaded.failure.why();
  // Only a model that is not there is the package's to install; one that is
  // there but cannot be loaded (short of memory, say) is not.
  const std::string_view noSuchFile = "no such file";
  const bool missing = why.size() >= noSuchFile.size() &&
                       why.compare(why.size() - noSuchFile.size(), noSuchFile.size(), noSuchFile) == 0;
  if (file == kDebianLandmarkModel && missing) {
    why += std::string("; Debian's package ") + kDebianLandmarkPackage + " installs it (apt-get install " +
           kDebianLandmarkPackage + ")";
  }
  return {nullptr, ofFailure(why)};
}
