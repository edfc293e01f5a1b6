/*
 * Lists a numbered image sequence. It parses the file name into a prefix, one whole-number
 * conversion and a suffix, then scans the folder for entries whose names the conversion prints
 * back exactly. The matches are sorted by number and split into regular files and others. Each run
 * of missing numbers between two neighbours becomes a gap.
 */
#include "ofImageSequence.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

namespace {

// A file-name pattern split around its one conversion: prefix, the
// conversion itself ("%03d"), suffix; '%%' already turned into '%'.
struct Pattern {
  std::string prefix, conversion, suffix;

  // The conversion always ends in "ld", so a long is passed.
  std::string nameOf(long number) const {
    char digits[64];
    std::snprintf(digits, sizeof digits, conversion.c_str(), number);
    return prefix + digits + suffix;
  }
};

std::optional<Pattern> parse(const std::string& name) {
  Pattern pattern;
  bool converted = false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Text before the conversion goes to the prefix, text after it to the suffix.
    std::string& out = converted ? pattern.suffix : pattern.prefix;
    if (name[i] != '%') {
      out += name[i];
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[0][width](d|i), width up to two digits; nothing else is a frame number.
    size_t j = i + 1;
    if (j < name.size() && name[j] == '0') ++j;
    const size_t widthStart = j;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) && j - widthStart < 2) ++j;
    if (converted || j >= name.size() || (name[j] != 'd' && name[j] != 'i')) return std::nullopt;
    pattern.conversion = "%" + name.substr(i + 1, j - i - 1) + "ld";
    converted = true;
    i = j;
  }
  // A name without a conversion is no pattern.
  if (!converted) return std::nullopt;
  return pattern;
}

}  // namespace

std::optional<ofImageSequence> ofListImageSequence(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The folder keeps its trailing slash so that names join by concatenation; with no slash the
  // current folder is read and paths stay bare.
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string shownFolder = slash == std::string::npos ? "" : folder;
  const std::optional<Pattern> pattern = parse(name);
  // A '%' in the folder part is refused, since only the file name is matched.
  if (!pattern || folder.find('%') != std::string::npos) return std::nullopt;

  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  struct Numbered {
    long number;
    std::string path;
    bool regular;
  };
  std::vector<Numbered> numbered;
  ofImageSequence sequence;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    const std::string& prefix = pattern->prefix;
    const std::string& suffix = pattern->suffix;
    if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    // At most nine digits, so stol cannot overflow.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const long number = std::stol(digits);
    // The round trip rejects, for example, "frame_7.png" under %03d, which prints as
    // "frame_007.png".
    if (pattern->nameOf(number) != file) continue;
    struct stat status {};
    // stat follows links, so a link to a regular file counts as regular.
    const bool regular = stat((shownFolder + file).c_str(), &status) == 0 && S_ISREG(status.st_mode);
    numbered.push_back({number, shownFolder + file, regular});
  }
  closedir(dir);

  // A number held by something that is no file (a folder) is no gap: it is
  // told as what it is.
  std::sort(numbered.begin(), numbered.end(), [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
  for (size_t i = 0; i < numbered.size(); ++i) {
    // For example, neighbours 3 and 7 give one gap running from the name of 4 to the name of 6.
    if (i > 0 && numbered[i].number > numbered[i - 1].number + 1) {
      sequence.gaps.push_back({shownFolder + pattern->nameOf(numbered[i - 1].number + 1),
                               shownFolder + pattern->nameOf(numbered[i].number - 1)});
    }
    (numbered[i].regular ? sequence.files : sequence.unreadable).push_back(numbered[i].path);
  }
  return sequence;
}
