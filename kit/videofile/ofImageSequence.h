#pragma once

#include <optional>
#include <string>
#include <vector>

// The files of a numbered image sequence, named by a printf pattern with one
// whole-number conversion in its file name ("frame_%03d.png", "%d.jpg"; a
// literal '%' is written "%%"). A file belongs to it when printing its
// number into the pattern gives its name: with %03d, "frame_007.png" and
// "frame_1234.png" do, "frame_7.png" does not.
struct ofImageSequence {
  // The regular files that belong, in the order of their numbers.
  std::vector<std::string> files;
  // Numbers missing between the first file and the last (a number held by
  // something else than a regular file is not missing): the files that
  // would have held them, the first and the last of each run.
  struct Gap {
    std::string first;
    std::string last;
  };
  std::vector<Gap> gaps;
  // Files that belong but are not regular files (a FIFO, a folder): never
  // read; in the order of their numbers.
  std::vector<std::string> unreadable;
};

// Empty when `pattern` is not such a pattern, or its folder cannot be read;
// otherwise what is there, maybe nothing.
std::optional<ofImageSequence> ofListImageSequence(const std::string& pattern);
