#include "ofxCvCascadeCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

namespace {

bool isNumber(const cv::FileNode& node) { return node.isInt() || node.isReal(); }

// A number that OpenCV will cast to int: it must be a whole value in range.
bool readIndex(const cv::FileNode& node, int& value) {
  if (!isNumber(node)) return false;
  const double v = node.real();
  if (!std::isfinite(v) || v < INT_MIN || v > INT_MAX || v != std::floor(v)) return false;
  value = static_cast<int>(v);
  return true;
}

// The numbers of a sequence node; false if any element is not a number.
bool readNumbers(const cv::FileNode& node, std::vector<double>& numbers) {
  numbers.clear();
  if (node.isInt() || node.isReal()) {
    numbers.push_back(node.real());
    return true;
  }
  if (!node.isSeq()) return false;
  for (const cv::FileNode& element : node) {
    if (!isNumber(element)) return false;
    numbers.push_back(element.real());
  }
  return true;
}

bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9; }

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
bool isNameChar(char c) {
  return isNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Whether XML text is well formed as far as OpenCV's storage parser cares:
// no NUL bytes, comments and declarations closed, every attribute value
// quoted, every element closed in order, and something after the last tag
// only if it is white space. OpenCV's parser reads past the end of text that
// stops inside a tag (or at a NUL) and crashes.
bool xmlIsWellFormed(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  std::vector<std::string> open;
  bool sawElement = false;
  size_t i = 0;
  const auto skipSpace = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  const auto readName = [&](std::string& name) {
    const size_t start = i;
    if (i >= text.size() || !isNameStart(text[i])) return false;
    while (i < text.size() && isNameChar(text[i])) ++i;
    name = text.substr(start, i - start);
    return true;
  };
  while ((i = text.find('<', i)) != std::string::npos) {
    if (text.compare(i, 4, "<!--") == 0 || text.compare(i, 2, "<?") == 0) {
      const std::string closing = text[i + 1] == '!' ? "-->" : "?>";
      const size_t end = text.find(closing, i + 2);
      if (end == std::string::npos) return false;
      i = end + closing.size();
      continue;
    }
    ++i;
    std::string name;
    if (i < text.size() && text[i] == '/') {
      ++i;
      if (!readName(name) || open.empty() || open.back() != name) return false;
      open.pop_back();
      skipSpace();
      if (i >= text.size() || text[i] != '>') return false;
      ++i;
      continue;
    }
    if (!readName(name)) return false;
    sawElement = true;
    for (;;) {
      skipSpace();
      if (i >= text.size()) return false;
      if (text[i] == '>') {
        open.push_back(name);
        ++i;
        break;
      }
      if (text.compare(i, 2, "/>") == 0) {
        i += 2;
        break;
      }
      std::string attribute;
      if (!readName(attribute)) return false;
      skipSpace();
      if (i >= text.size() || text[i] != '=') return false;
      ++i;
      skipSpace();
      if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
      const size_t end = text.find(text[i], i + 1);
      if (end == std::string::npos) return false;
      i = end + 1;
    }
  }
  return sawElement && open.empty();
}

bool isXml(const std::string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isspace(c); });
  return first != text.end() && *first == '<';
}

struct Window {
  int width = 0;
  int height = 0;
  bool contains(double x, double y, double w, double h) const {
    return isWhole(x) && isWhole(y) && isWhole(w) && isWhole(h) && x >= 0 && y >= 0 && w >= 0 &&
           h >= 0 && x + w <= width && y + h <= height;
  }
};

bool haarFeatureIsSafe(const cv::FileNode& feature, const Window& window);

// The older layout ("opencv-haar-classifier"), which OpenCV converts on load:
// window size, then stages of trees of nodes, each node holding its feature
// and, on either side, a leaf value or the index of another node of its tree.
bool oldTreeIsSafe(const cv::FileNode& tree, const Window& window) {
  if (!tree.isSeq() || tree.size() == 0) return false;
  const int nodeCount = static_cast<int>(tree.size());
  std::vector<int> references(nodeCount, 0);
  for (int n = 0; n < nodeCount; ++n) {
    const cv::FileNode node = tree[n];
    if (!node.isMap() || !haarFeatureIsSafe(node["feature"], window) || !isNumber(node["threshold"])) {
      return false;
    }
    for (const char* side : {"left", "right"}) {
      const cv::FileNode value = node[std::string(side) + "_val"];
      const cv::FileNode child = node[std::string(side) + "_node"];
      int index = 0;
      if (!value.empty() == !child.empty()) return false;  // exactly one of them
      if (!value.empty()) {
        if (!isNumber(value)) return false;
      } else if (!readIndex(child, index) || index <= n || index >= nodeCount ||
                 ++references[index] > 1) {
        return false;
      }
    }
  }
  // A tree: every node but the root hangs from exactly one parent.
  return std::count(references.begin() + 1, references.end(), 1) == nodeCount - 1;
}

bool oldCascadeIsSafe(const cv::FileNode& cascade) {
  std::vector<double> size;
  if (!readNumbers(cascade["size"], size) || size.size() != 2 || !isWhole(size[0]) ||
      !isWhole(size[1]) || size[0] <= 0 || size[1] <= 0) {
    return false;
  }
  const Window window{static_cast<int>(size[0]), static_cast<int>(size[1])};
  const cv::FileNode stages = cascade["stages"];
  if (!stages.isSeq() || stages.size() == 0) return false;
  for (const cv::FileNode& stage : stages) {
    const cv::FileNode trees = stage["trees"];
    if (!isNumber(stage["stage_threshold"]) || !trees.isSeq() || trees.size() == 0) return false;
    for (const cv::FileNode& tree : trees) {
      if (!oldTreeIsSafe(tree, window)) return false;
    }
  }
  return true;
}

bool haarFeatureIsSafe(const cv::FileNode& feature, const Window& window) {
  const cv::FileNode rects = feature["rects"];
  if (!rects.isSeq() || rects.size() < 1 || rects.size() > 3) return false;  // OpenCV keeps three
  int tilted = 0;
  if (!feature["tilted"].empty() && !readIndex(feature["tilted"], tilted)) return false;
  std::vector<double> r;
  for (const cv::FileNode& rect : rects) {
    if (!readNumbers(rect, r) || r.size() != 5 || !std::isfinite(r[4])) return false;
    // A tilted rectangle runs down-left from (x, y): x - h .. x + w across,
    // y .. y + w + h down.
    const bool inside = tilted ? window.contains(r[0] - r[3], r[1], r[2] + r[3], r[2] + r[3])
                               : window.contains(r[0], r[1], r[2], r[3]);
    if (!inside) return false;
  }
  return true;
}

bool lbpFeatureIsSafe(const cv::FileNode& feature, const Window& window) {
  std::vector<double> r;
  // Three by three blocks of w x h.
  return readNumbers(feature["rect"], r) && r.size() == 4 &&
         window.contains(r[0], r[1], 3 * r[2], 3 * r[3]);
}

bool treeIsSafe(const cv::FileNode& tree, size_t nodeStep, int featureCount) {
  std::vector<double> nodes, leaves;
  if (!readNumbers(tree["internalNodes"], nodes) || !readNumbers(tree["leafValues"], leaves)) return false;
  if (nodes.empty() || nodes.size() % nodeStep != 0) return false;
  const size_t nodeCount = nodes.size() / nodeStep;
  if (leaves.size() != nodeCount + 1) return false;
  for (size_t n = 0; n < nodeCount; ++n) {
    const double* node = &nodes[n * nodeStep];
    for (int child = 0; child < 2; ++child) {
      const double c = node[child];
      // Positive: a later node (no cycles); otherwise the leaf -c.
      const bool valid = isWhole(c) && (c > 0 ? c > static_cast<double>(n) && c < nodeCount
                                              : -c < static_cast<double>(leaves.size()));
      if (!valid) return false;
    }
    if (!isWhole(node[2]) || node[2] < 0 || node[2] >= featureCount) return false;
  }
  return true;
}

bool cascadeIsSafe(const cv::FileNode& cascade) {
  const std::string featureType = cascade["featureType"].empty() ? "" : cascade["featureType"].string();
  const bool haar = featureType == "HAAR";
  if (!haar && featureType != "LBP") return false;
  Window window;
  if (!readIndex(cascade["width"], window.width) || !readIndex(cascade["height"], window.height) ||
      window.width <= 0 || window.height <= 0) {
    return false;
  }
  int maxCatCount = 0;
  const cv::FileNode cat = cascade["featureParams"]["maxCatCount"];
  // 0 for HAAR features, 256 for LBP ones: nothing else is trained.
  if (!cat.empty() && (!readIndex(cat, maxCatCount) || maxCatCount < 0 || maxCatCount > 256)) {
    return false;
  }
  // left, right, feature, then a threshold or the category subset.
  const size_t nodeStep = 3 + (maxCatCount > 0 ? static_cast<size_t>((maxCatCount + 31) / 32) : 1);

  const cv::FileNode features = cascade["features"];
  if (!features.isSeq() || features.size() == 0) return false;
  for (const cv::FileNode& feature : features) {
    if (!(haar ? haarFeatureIsSafe(feature, window) : lbpFeatureIsSafe(feature, window))) return false;
  }
  const int featureCount = static_cast<int>(features.size());

  const cv::FileNode stages = cascade["stages"];
  if (!stages.isSeq() || stages.size() == 0) return false;
  for (const cv::FileNode& stage : stages) {
    if (!isNumber(stage["stageThreshold"])) return false;
    const cv::FileNode trees = stage["weakClassifiers"];
    if (!trees.isSeq() || trees.size() == 0) return false;
    for (const cv::FileNode& tree : trees) {
      if (!treeIsSafe(tree, nodeStep, featureCount)) return false;
    }
  }
  return true;
}

// False for a file that cannot be read to its end (missing, a folder).
struct FileDescriptor {
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  const int fd;
};

// The whole of a regular file of at most kLargestCascadeFile bytes, or why not.
ofFailure readWholeFile(const std::string& path, std::string& text) {
  // Not blocking: opening a FIFO would otherwise wait for a writer.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  const int fd = file.fd;
  if (fd < 0) return ofFailure(errno == ENOENT ? "no such file" : std::strerror(errno));
  struct stat status {};
  if (fstat(fd, &status) != 0) return ofFailure(std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return ofFailure("not a regular file");
  if (static_cast<std::uintmax_t>(status.st_size) > kLargestCascadeFile) {
    return ofFailure(std::to_string(status.st_size) + " bytes, more than a cascade holds (at most " +
                     std::to_string(kLargestCascadeFile >> 20) + " MB)");
  }
  char block[65536];
  ssize_t n;
  // A file that grows while it is read is cut at the limit, and refused.
  while ((n = ::read(fd, block, sizeof block)) > 0) {
    text.append(block, static_cast<size_t>(n));
    if (text.size() > kLargestCascadeFile) return ofFailure("more than a cascade holds");
  }
  if (n < 0) return ofFailure(std::strerror(errno));
  return ofFailure();
}

const char* const kNotACascade =
    "not a cascade OpenCV can use (a Haar or LBP cascade in its XML or YAML storage), or damaged";

}  // namespace

ofxCvCheckedCascade ofxCvLoadCheckedCascade(const std::string& path) {
  std::string text;
  if (ofFailure failure = readWholeFile(path, text)) return {nullptr, std::move(failure)};
  // YAML and JSON storages go to OpenCV's other parsers as they are.
  if (isXml(text) && !xmlIsWellFormed(text)) return {nullptr, ofFailure(kNotACascade)};
  try {
    cv::FileStorage storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!storage.isOpened()) return {nullptr, ofFailure(kNotACascade)};
    // The node OpenCV reads the cascade from, whatever its name.
    const cv::FileNode cascade = storage.getFirstTopLevelNode();
    if (!cascade.isMap()) return {nullptr, ofFailure(kNotACascade)};
    auto classifier = std::make_unique<cv::CascadeClassifier>();
    if (cascade["size"].empty()) {
      if (!cascadeIsSafe(cascade) || !classifier->read(cascade)) return {nullptr, ofFailure(kNotACascade)};
    } else {
      if (!oldCascadeIsSafe(cascade) || !classifier->load(path)) return {nullptr, ofFailure(kNotACascade)};
    }
    if (classifier->empty()) return {nullptr, ofFailure(kNotACascade)};
    return {std::move(classifier), ofFailure()};
  } catch (const cv::Exception&) {
    return {nullptr, ofFailure(kNotACascade)};
  }
}
