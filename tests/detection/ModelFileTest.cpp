// Model files the fitter cannot use: each one refused with one line that
// names the file, nothing thrown, nothing crashed, and nothing of dlib's run
// on a model that would read outside its own tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <dlib/image_processing/shape_predictor.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <opencv2/core.hpp>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "LandmarkFitter.h"
#include "Landmarks.h"
#include "Paths.h"

namespace {

namespace fs = std::filesystem;
using Tree = dlib::impl::regression_tree;
using Column = dlib::matrix<float, 0, 1>;

// A model's parts, written with dlib's own serialize as a model file holds
// them (dlib/image_processing/shape_predictor.h).
struct ModelParts {
  Column initialShape;
  std::vector<std::vector<Tree>> forests;
  std::vector<std::vector<unsigned long>> anchors;
  std::vector<std::vector<dlib::vector<float, 2>>> offsets;

  std::string bytes() const {
    std::ostringstream out;
    dlib::serialize(1, out);
    dlib::serialize(initialShape, out);
    dlib::serialize(forests, out);
    dlib::serialize(anchors, out);
    dlib::serialize(offsets, out);
    return out.str();
  }
};

Column column(std::size_t rows, float value) {
  Column c(static_cast<long>(rows));
  for (std::size_t i = 0; i < rows; ++i) c(static_cast<long>(i)) = value;
  return c;
}

// A small model that dlib runs: one cascade of one tree that compares two
// pixels and moves every point a little.
// A face's 68 points in the unit square of its box, from what dlib fitted on
// the astronaut photograph: the points' own bounding box.
std::vector<ofVec2f> meanFace() {
  const FaceLandmarks points = gesturetest::fixtureLandmarks("astronaut_landmarks.txt");
  float left = points[0].x, right = left, top = points[0].y, bottom = top;
  for (const ofVec2f& p : points) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  std::vector<ofVec2f> unit;
  for (const ofVec2f& p : points) unit.emplace_back((p.x - left) / (right - left), (p.y - top) / (bottom - top));
  return unit;
}

// A model of dlib's own making with one tree; its mean shape is a face for
// 68 parts (a row of points for other counts).
ModelParts smallModel(std::size_t parts = 68) {
  ModelParts m;
  m.initialShape = Column(static_cast<long>(2 * parts));
  const std::vector<ofVec2f> face = meanFace();
  for (std::size_t i = 0; i < parts; ++i) {
    const ofVec2f p = parts == kLandmarkCount ? face[i] : ofVec2f(static_cast<float>(i) / parts, 0.5f);
    m.initialShape(static_cast<long>(2 * i)) = p.x;
    m.initialShape(static_cast<long>(2 * i + 1)) = p.y;
  }
  Tree tree;
  tree.splits.push_back({0, 1, 2.0f});
  tree.leaf_values = {column(2 * parts, 0.01f), column(2 * parts, -0.01f)};
  m.forests = {{tree}};
  m.anchors = {{0, parts - 1}};
  m.offsets = {{dlib::vector<float, 2>(0.02f, 0), dlib::vector<float, 2>(0, -0.02f)}};
  return m;
}

std::string realModelBytes(std::size_t count) {
  std::ifstream in(testsupport::landmarkModelPath(), std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  if (in.gcount() != static_cast<std::streamsize>(count)) throw std::runtime_error("short model");
  return bytes;
}

std::uintmax_t realModelSize() { return fs::file_size(testsupport::landmarkModelPath()); }

std::string randomBytes(std::size_t count) {
  std::mt19937 random(18);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::string serialized(const std::function<void(std::ostream&)>& write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

// A folder of its own for each case's files.
class ModelFile : public testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/facetracker-model-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string writeFile(const std::string& bytes) const {
    const std::string path = folder + "/model.dat";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string folder;
};

// One bad file: how to make it (returns its path) and what the line says.
struct BadFile {
  const char* name;
  std::function<std::string(const ModelFile&)> make;
  const char* reason;
};

void PrintTo(const BadFile& f, std::ostream* out) { *out << f.name; }

class BadModelFile : public ModelFile, public testing::WithParamInterface<BadFile> {};

TEST_P(BadModelFile, IsRefusedInOneLineNamingTheFile) {
  const std::string path = GetParam().make(*this);
  const LandmarkFitter::Loaded loaded = LandmarkFitter::load(path);
  EXPECT_EQ(loaded.fitter, nullptr);
  EXPECT_NE(loaded.failure.why().find("landmark model '" + path + "': "), std::string::npos) << loaded.failure.why();
  EXPECT_NE(loaded.failure.why().find(GetParam().reason), std::string::npos) << loaded.failure.why();
  EXPECT_EQ(loaded.failure.why().find('\n'), std::string::npos) << loaded.failure.why();
}

const BadFile kBadFiles[] = {
    {"missing", [](const ModelFile& t) { return t.folder + "/no-such-model.dat"; }, "no such file"},
    {"empty", [](const ModelFile& t) { return t.writeFile(""); }, "is empty"},
    {"a_directory", [](const ModelFile& t) { return t.folder; }, "is a directory"},
    {"a_named_pipe",
     [](const ModelFile& t) {
       const std::string path = t.folder + "/pipe";
       if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
       return path;
     },
     "is not a regular file"},
    {"truncated_to_a_megabyte", [](const ModelFile& t) { return t.writeFile(realModelBytes(1 << 20)); },
     "ends at byte 1048576"},
    {"without_its_last_byte", [](const ModelFile& t) { return t.writeFile(realModelBytes(realModelSize() - 1)); },
     "(truncated?)"},
    {"random_bytes", [](const ModelFile& t) { return t.writeFile(randomBytes(1 << 20)); },
     "is not a dlib shape predictor"},
    {"random_bytes_after_a_real_start",
     [](const ModelFile& t) { return t.writeFile(realModelBytes(1 << 20) + randomBytes(1 << 20)); },
     "is not a dlib shape predictor"},
    {"a_tree_count_beyond_the_file",
     [](const ModelFile& t) {
       return t.writeFile(serialized([](std::ostream& out) {
         dlib::serialize(1, out);
         dlib::serialize(column(136, 0.5f), out);
         dlib::serialize(1ul, out);                  // cascades
         dlib::serialize(100'000'000ul, out);        // trees, and nothing after
       }));
     },
     "more than the file can hold"},
    {"a_shape_of_two_to_the_61_rows",
     [](const ModelFile& t) {
       return t.writeFile(serialized([](std::ostream& out) {
         dlib::serialize(1, out);
         dlib::serialize(-(long{1} << 61), out);
         dlib::serialize(-1l, out);
       }));
     },
     "is not a column"},
    {"a_split_past_its_pixels",
     [](const ModelFile& t) {
       ModelParts m = smallModel();
       m.forests[0][0].splits[0].idx2 = 2;
       return t.writeFile(m.bytes());
     },
     "its splits use 3"},
    {"an_anchor_past_the_parts",
     [](const ModelFile& t) {
       ModelParts m = smallModel();
       m.anchors[0][1] = 68;
       return t.writeFile(m.bytes());
     },
     "names no part"},
    {"leaves_that_do_not_match_the_splits",
     [](const ModelFile& t) {
       ModelParts m = smallModel();
       m.forests[0][0].leaf_values.push_back(column(136, 0));
       return t.writeFile(m.bytes());
     },
     "has 3 leaves for 1 splits"},
    {"a_leaf_that_is_no_number",
     [](const ModelFile& t) {
       ModelParts m = smallModel();
       m.forests[0][0].leaf_values[1](7) = std::numeric_limits<float>::quiet_NaN();
       return t.writeFile(m.bytes());
     },
     "is not a number"},
    {"five_points", [](const ModelFile& t) { return t.writeFile(smallModel(5).bytes()); }, "has 5 points, not 68"},
    // 68 points that fit nothing a face's reading can use.
    {"all_points_equal",
     [](const ModelFile& t) {
       ModelParts m = smallModel();
       for (long i = 0; i < m.initialShape.size(); ++i) m.initialShape(i) = 0.5f;
       return t.writeFile(m.bytes());
     },
     "its mean shape is not spread like a face"},
    {"a_face_upside_down",
     [](const ModelFile& t) {
       ModelParts m = smallModel();
       for (long i = 1; i < m.initialShape.size(); i += 2) m.initialShape(i) = 1 - m.initialShape(i);
       return t.writeFile(m.bytes());
     },
     "its mean shape is not laid out like a face"},
    {"larger_than_any_model",
     [](const ModelFile& t) {
       const std::string path = t.writeFile(realModelBytes(1 << 20));
       // Sparse: a size no real model reaches, at no cost in disk.
       fs::resize_file(path, LandmarkFitter::kLargestModelFile + 1);
       return path;
     },
     "more than a 68-point model holds"},
};

INSTANTIATE_TEST_SUITE_P(Files, BadModelFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The checks refuse no model that dlib writes and runs: the small one loads
// and fits, its points where its shape puts them in the box.
TEST_F(ModelFile, ASmallModelOfDlibsLoadsAndFits) {
  const LandmarkFitter::Loaded loaded = LandmarkFitter::load(writeFile(smallModel().bytes()));
  ASSERT_NE(loaded.fitter, nullptr) << loaded.failure.why();
  const cv::Mat gray(240, 320, CV_8UC1, cv::Scalar(90));
  // A detector's box 81 wide (its height aside): a view whose box is 160
  // pixels, 64 on each side (the view 288 wide, centre 143.5), 81/160 of a
  // picture pixel a view pixel, centred on the box's centre (140.5, 85.5).
  const std::optional<LandmarkFitter::Fit> fit = loaded.fitter->fit(gray, ofRectangle(100, 40, 81, 91));
  ASSERT_TRUE(fit);
  // A flat picture: the two pixels compare equal, the right leaf (-0.01) is
  // taken, and point 9 of the mean shape, less 0.01, lands in the view's box
  // (159 pixels from its first to its last), rounded to whole view pixels as
  // dlib gives them, then back in the picture.
  const ofVec2f nine = meanFace()[9];
  const double u = std::round(64 + (nine.x - 0.01f) * 159), v = std::round(64 + (nine.y - 0.01f) * 159);
  EXPECT_NEAR(fit->landmarks[9].x, 140.5 + (u - 143.5) * (81.0 / 160), 1e-3);
  EXPECT_NEAR(fit->landmarks[9].y, 85.5 + (v - 143.5) * (81.0 / 160), 1e-3);
  EXPECT_NEAR(fit->region.roll, 0, 0.01) << "a flat picture fits the mean shape as it is: upright";
}

}  // namespace
