// The data-folder rule on real folders: the working directory's data/ first,
// then each fallback folder, and the working directory's path when none has
// the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

#include "ofDataPath.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under /tmp, removed with everything in it when the test ends.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/facetracker-data-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  void add(const std::string& relative) const {
    fs::create_directories(fs::path(path_ + "/" + relative).parent_path());
    std::ofstream(path_ + "/" + relative) << "x";
  }

 private:
  std::string path_;
};

// Works in another directory for its lifetime.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Without fallbacks, or with none that hold the name: the name as a path
// relative to the working directory.
TEST(ofToDataPath, PutsTheDataFolderInFrontOfRelativeNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"haarcascade_frontalface_default.xml", "data/haarcascade_frontalface_default.xml"},
      {"sub/file.xml", "data/sub/file.xml"},
      {"./file.xml", "data/./file.xml"},
      {"", "data/"},
      {"data", "data/data"},
      {"datafile.xml", "data/datafile.xml"},
      {"data/file.xml", "data/file.xml"},
      {"/abs/file.xml", "/abs/file.xml"},
      {"/", "/"},
      {"C:\\file.xml", "C:\\file.xml"},
      {"c:file.xml", "c:file.xml"},
      {"x", "data/x"},
  };
  const TempFolder work, empty;
  fs::create_directory(work.path() + "/data");
  const WorkingDirectory in(work.path());
  for (const auto& [name, resolved] : cases) {
    EXPECT_EQ(resolved, ofToDataPath(name, {})) << name;
    EXPECT_EQ(resolved, ofToDataPath(name, {empty.path()})) << name;
  }
}

TEST(ofToDataPath, LooksInTheWorkingDirectoryThenInEachFallbackFolder) {
  const TempFolder work, beside, installed;
  work.add("data/everywhere.xml");
  work.add("data/here.xml");
  beside.add("everywhere.xml");
  beside.add("beside.xml");
  beside.add("both.xml");
  installed.add("both.xml");
  installed.add("installed.xml");
  installed.add("sub/deep.xml");
  installed.add("everywhere.xml");
  const std::string b = beside.path(), i = installed.path();

  const std::pair<std::string, std::string> cases[] = {
      {"everywhere.xml", "data/everywhere.xml"},  // exactly as without fallbacks
      {"here.xml", "data/here.xml"},
      {"data/here.xml", "data/here.xml"},
      {"beside.xml", b + "/beside.xml"},
      {"data/beside.xml", b + "/beside.xml"},  // a name in the data folder
      {"both.xml", b + "/both.xml"},           // the first fallback wins
      {"installed.xml", i + "/installed.xml"},
      {"sub/deep.xml", i + "/sub/deep.xml"},
      {"missing.xml", "data/missing.xml"},  // none has it: where it was looked for first
      {"sub/missing.xml", "data/sub/missing.xml"},
      {i + "/installed.xml", i + "/installed.xml"},
      {"/nonexistent/beside.xml", "/nonexistent/beside.xml"},  // a path of its own
      {"", "data/"},                                             // the folder itself
  };
  const WorkingDirectory in(work.path());
  for (const auto& [name, resolved] : cases) {
    EXPECT_EQ(resolved, ofToDataPath(name, {b, i})) << name;
    // A folder given with its trailing slash, as the kit's own are.
    EXPECT_EQ(resolved, ofToDataPath(name, {b + "/", i + "/"})) << name;
  }

  // A working directory without data/ at all.
  const WorkingDirectory elsewhere(beside.path());
  EXPECT_EQ(i + "/installed.xml", ofToDataPath("installed.xml", {i}));
  EXPECT_EQ("data/missing.xml", ofToDataPath("missing.xml", {i}));
  EXPECT_EQ(i + "/", ofToDataPath("", {i}));
}

}  // namespace
