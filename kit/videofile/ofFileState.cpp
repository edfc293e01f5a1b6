#include "ofFileState.h"

#include <sys/stat.h>

ofFileState ofFileState::of(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return {};
  ofFileState state{true, status.st_dev, status.st_ino, static_cast<mode_t>(status.st_mode & S_IFMT)};
  // Only a file's contents are read; a folder's change as files come and go.
  if (S_ISREG(status.st_mode)) {
    state.size = status.st_size;
    state.modified = static_cast<long long>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  }
  return state;
}

bool ofFileState::operator==(const ofFileState& other) const {
  return exists == other.exists && device == other.device && inode == other.inode && type == other.type &&
         size == other.size && modified == other.modified;
}
