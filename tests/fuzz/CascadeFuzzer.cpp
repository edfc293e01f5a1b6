// libFuzzer target: ofxCvHaarFinder::loadClassifier on damaged cascade files.
//
// The input is written to a temporary file and handed to loadClassifier. The
// outcome must be one of the two documented ones, never a crash:
//   - loadClassifier false, no classifier, the path it looked at, and its
//     one line "Could not load Haar cascade: <path>"; or
//   - true and a classifier, with which a detection on a small face picture
//     then runs: its result is the number of records, every record inside
//     the image, or, if OpenCV rejects the cascade while detecting, 0 with
//     one error line in lastFailure().why() and no records.
//
// The seeds (tests/fuzz/corpus/fuzz_cascade) are the real frontal-face
// cascade cut down to its first stage or two, which loads over a hundred
// times faster than the whole file, and the real file truncated at a few
// places.
// OpenCV's parser is not instrumented, so libFuzzer sees little coverage to
// steer by; the custom mutator below therefore also makes the changes that
// matter to a cascade: numbers replaced by edge values, cuts, and lines
// dropped or repeated, besides libFuzzer's own byte-level mutations.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>

#include "Paths.h"
#include "StdoutCapture.h"
#include "ofxCvHaarFinder.h"

namespace {

const char* const kDetectionErrorPrefix = "ofxCvHaarFinder::findHaarObjects: ";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "cascade fuzzer: %s\n", what);
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

struct Session {
  std::filesystem::path directory;
  std::string cascadePath;
  ofxCvHaarFinder finder;  // reused: each load releases the classifier before
  ofxCvGrayscaleImage picture;
};

Session* session = nullptr;

// What the executions covered, printed when the fuzzer exits.
struct Counts {
  long loads = 0, loaded = 0, detectionErrors = 0, withRecords = 0;
};
Counts counts;

// Crashes end the process before exit, and a long run in fork mode
// (-fork=1 -ignore_crashes=1) is many processes: with FACETRACKER_FUZZ_COUNTS
// naming a folder, each process also keeps its counts in a file of its own
// there, brought up to date every 256 files.
void saveCounts() {
  const char* folder = std::getenv("FACETRACKER_FUZZ_COUNTS");
  if (folder == nullptr) return;
  const std::string path = std::string(folder) + "/fuzz_cascade-" + std::to_string(getpid());
  if (FILE* file = std::fopen(path.c_str(), "w")) {
    std::fprintf(file, "%ld %ld %ld %ld\n", counts.loads, counts.loaded, counts.detectionErrors,
                 counts.withRecords);
    std::fclose(file);
  }
}

void printCounts() {
  saveCounts();
  std::fprintf(stderr,
               "fuzz_cascade: %ld files, %ld loaded (detections: %ld refused by OpenCV, %ld with "
               "records), %ld not loaded\n",
               counts.loads, counts.loaded, counts.detectionErrors, counts.withRecords,
               counts.loads - counts.loaded);
}

void removeDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(session->directory, ignored);
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr, "cannot write the temporary cascade");
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  require(std::fclose(file) == 0 && written, "cannot write the temporary cascade");
}

void checkDetection() {
  ofxCvHaarFinder& finder = session->finder;
  StdoutCapture capture;
  const int found = finder.findHaarObjects(session->picture);
  const std::string printed = capture.finish();
  require(found >= 0 && static_cast<size_t>(found) == finder.foundRegions.size(),
          "result is not the number of records");
  require(printed.empty(), "a detection printed something");
  const std::string& why = finder.lastFailure().why();
  if (!why.empty()) {
    // OpenCV may refuse a cascade that loaded only when it is used.
    require(why.rfind(kDetectionErrorPrefix, 0) == 0 && why.find('\n') == std::string::npos,
            "a detection's error is not one line saying why");
    require(found == 0, "a detection that failed found something");
    ++counts.detectionErrors;
  }
  if (found > 0) ++counts.withRecords;
  const float width = static_cast<float>(session->picture.getWidth());
  const float height = static_cast<float>(session->picture.getHeight());
  for (const ofxCvRegion& record : finder.foundRegions) {
    const ofRectangle& box = record.boundingBox;
    require(box.width > 0 && box.height > 0 && box.x >= 0 && box.y >= 0 && box.x + box.width <= width &&
                box.y + box.height <= height,
            "a record outside the picture");
  }
}

// Custom mutations ---------------------------------------------------------

const char* const kEdgeNumbers[] = {
    "0",          "-1",          "1",          "2",     "3",      "24",       "25",   "-24",
    "1000",       "65536",       "2147483647", "-2147483648",    "4294967296",      "1e38", "-1e38",
    "1e-45",      "nan",         "inf",        "-inf",  "0.5",    "-5.0e+00", "12",   "100000000",
};

bool isNumberChar(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Replaces the number at or after `from` with an edge value; returns the new
// size, or 0 when there is no number or no room.
size_t replaceNumber(uint8_t* data, size_t size, size_t maxSize, size_t from, std::minstd_rand& random) {
  size_t begin = from;
  while (begin < size && !(data[begin] >= '0' && data[begin] <= '9')) ++begin;
  if (begin == size) return 0;
  while (begin > 0 && isNumberChar(data[begin - 1])) --begin;
  size_t end = begin;
  while (end < size && isNumberChar(data[end])) ++end;
  std::string replacement;
  if (random() % 4 == 0) {
    replacement = std::to_string(static_cast<int>(random() % 201) - 100);
  } else {
    replacement = kEdgeNumbers[random() % (sizeof kEdgeNumbers / sizeof kEdgeNumbers[0])];
  }
  const size_t newSize = size - (end - begin) + replacement.size();
  if (newSize > maxSize) return 0;
  std::memmove(data + begin + replacement.size(), data + end, size - end);
  std::memcpy(data + begin, replacement.data(), replacement.size());
  return newSize;
}

// Drops, or repeats, the line around `at`.
size_t editLine(uint8_t* data, size_t size, size_t maxSize, size_t at, bool repeat) {
  size_t begin = at;
  while (begin > 0 && data[begin - 1] != '\n') --begin;
  size_t end = at;
  while (end < size && data[end] != '\n') ++end;
  if (end < size) ++end;  // the line feed goes with its line
  const size_t length = end - begin;
  if (!repeat) {
    std::memmove(data + begin, data + end, size - end);
    return size - length;
  }
  if (size + length > maxSize) return 0;
  std::memmove(data + end + length, data + end, size - end);
  std::memcpy(data + end, data + begin, length);
  return size + length;
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::minstd_rand random(seed);
  if (size > 0) {
    const size_t at = random() % size;
    size_t result = 0;
    switch (random() % 6) {
      case 0:
      case 1: result = replaceNumber(data, size, maxSize, at, random); break;
      case 2: result = at; break;  // cut
      case 3: result = editLine(data, size, maxSize, at, false); break;
      case 4: result = editLine(data, size, maxSize, at, true); break;
      default: break;
    }
    if (result > 0) return result;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cv::setNumThreads(1);  // the machine is shared; detections stay in order
  session = new Session;
  std::string pattern = (std::filesystem::temp_directory_path() / "facetracker-cascade-fuzz.XXXXXX").string();
  require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
  session->directory = pattern;
  // An absolute path: the data-folder rule leaves it as it is.
  session->cascadePath = (session->directory / "cascade.xml").string();
  std::atexit(removeDirectory);
  std::atexit(printCounts);

  // A face picture of 48 x 48 pixels, so that a working cascade has windows
  // to pass and some to accept.
  const cv::Mat bgr = cv::imread(testsupport::fixturePath("astronaut.png"), cv::IMREAD_COLOR);
  require(!bgr.empty(), "the fixture photograph is missing");
  cv::Mat gray;
  cv::cvtColor(bgr(cv::Rect(70, 6, 182, 182)), gray, cv::COLOR_BGR2GRAY);
  cv::resize(gray, gray, cv::Size(48, 48), 0, 0, cv::INTER_AREA);
  session->picture.setFromPixels(gray.data, gray.cols, gray.rows);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  writeFile(session->cascadePath, data, size);
  StdoutCapture capture;
  const bool loaded = session->finder.loadClassifier(session->cascadePath);
  const std::string printed = capture.finish();
  ++counts.loads;
  const std::string failureLine = "Could not load Haar cascade: " + session->cascadePath + "\n";
  require(printed == (loaded ? std::string() : failureLine), "loading printed other than its one failure line");
  require(loaded == session->finder.isClassifierLoaded(), "loadClassifier's answer is not the outcome");
  if (loaded) {
    ++counts.loaded;
    checkDetection();
  } else {
    require(session->finder.getClassifierPath() == session->cascadePath,
            "a cascade that failed to load does not name where it was looked for");
  }
  if (counts.loads % 256 == 0) saveCounts();
  return 0;
}
