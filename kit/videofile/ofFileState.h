#pragma once

#include <string>
#include <sys/types.h>

// What a file is at a moment, as far as telling that it changed goes: which
// file (device and inode), its type, size and modification time. A file
// written anew, replaced by another (renamed into place) or removed has
// another state, so what was found wrong with it is found out again.
struct ofFileState {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t type = 0;  // S_IFREG, S_IFDIR, ...
  off_t size = 0;          // a regular file's; 0 for others
  long long modified = 0;  // nanoseconds; a regular file's, 0 for others

  static ofFileState of(const std::string& path);

  bool operator==(const ofFileState& other) const;
  bool operator!=(const ofFileState& other) const { return !(*this == other); }
};
