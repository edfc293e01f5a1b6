/*
 * Puts "data/" in front of relative names, so "img.png" becomes "data/img.png", while "/tmp/a" and
 * "C:a" come back unchanged.
 */
#include "ofDataPath.h"

namespace {
const std::string dataFolder = "data/";
}

std::string ofToDataPath(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  const bool driveLetter = path.size() > 1 && path[1] == ':';
  const bool alreadyInData = path.compare(0, dataFolder.size(), dataFolder) == 0;
  if (absolute || driveLetter || alreadyInData) return path;
  return dataFolder + path;
}
