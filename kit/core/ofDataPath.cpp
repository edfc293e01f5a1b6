/*
 * Resolves data file names: first the working directory's data/ folder, then fallback folders
 * found from the running executable's own path, read through /proc/self/exe.
 */
#include "ofDataPath.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace {

const std::string dataFolder = "data/";

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

std::string ofExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // A failed or empty readlink gives no folder, and then ofDataFolderFallbacks returns none.
  if (n <= 0) return "";
  const std::string text(path, static_cast<size_t>(n));
  // Drops the executable's own name: "/usr/bin/app" becomes "/usr/bin".
  return text.substr(0, text.rfind('/'));
}

std::string ofToDataPath(const std::string& path, const std::vector<std::string>& fallbackFolders) {
  const bool absolute = !path.empty() && path[0] == '/';
  const bool driveLetter = path.size() > 1 && path[1] == ':';
  if (absolute || driveLetter) return path;

  // "data/model.dat" is kept as it is; "model.dat" becomes "data/model.dat".
  const bool alreadyInData = path.compare(0, dataFolder.size(), dataFolder) == 0;
  const std::string inWorkingDirectory = alreadyInData ? path : dataFolder + path;
  if (exists(inWorkingDirectory)) return inWorkingDirectory;

  // The name without its "data/", looked up inside each fallback folder; an empty path leaves an
  // empty name, which is the folder itself.
  const std::string name = inWorkingDirectory.substr(dataFolder.size());
  for (const std::string& folder : fallbackFolders) {
    if (folder.empty()) continue;
    // Joins with exactly one slash: "/opt/x/data/" and "/opt/x" both give ".../model.dat".
    const std::string candidate = folder.back() == '/' ? folder + name : folder + "/" + name;
    if (exists(candidate)) return candidate;
  }
  return inWorkingDirectory;
}

std::string ofToDataPath(const std::string& path) { return ofToDataPath(path, ofDataFolderFallbacks()); }

std::vector<std::string> ofDataFolderFallbacks() {
  std::vector<std::string> folders;
  const std::string beside = ofExecutableFolder();
  if (beside.empty()) return folders;
  folders.push_back(beside + "/data/");
#ifdef OF_DATA_DIR_FROM_EXECUTABLE
  // /proc/self/exe is free of links, so ".." is the real parent folder.
  folders.push_back((std::filesystem::path(beside) / OF_DATA_DIR_FROM_EXECUTABLE).lexically_normal().string());
#endif
  return folders;
}
