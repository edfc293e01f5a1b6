// libFuzzer target: the landmark model's check (ShapeModelCheck.h), and dlib
// on every model the check lets through.
//
// One input is a model file's bytes. What must hold:
//   - checkShapeModel never crashes and never throws;
//   - a model it accepts, dlib deserializes without an error, with one part
//     per pair of numbers of its initial shape, and fits on a 48 x 48
//     picture inside boxes within the picture, across its corner and beyond
//     it: one point per part each time, with no sanitizer report;
//   - LandmarkFitter::load, through a file, agrees: a fitter exactly when
//     the check accepts and the model has 68 parts, else one line that names
//     the file.
//
// The seeds (corpus/fuzz_landmark_model) are small models written with
// dlib's own serialize and the real model's first kilobytes; the target
// writes them itself:
//   FACETRACKER_WRITE_SEEDS=tests/fuzz/corpus/fuzz_landmark_model \
//     build-fuzz/tests/fuzz/fuzz_landmark_model
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlib/image_processing/shape_predictor.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LandmarkFitter.h"
#include "Paths.h"
#include "ShapeModelCheck.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "landmark model fuzzer: %s\n", what);
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

struct Counts {
  long inputs = 0, accepted = 0, loaded = 0;
};
Counts counts;
std::string modelPath;

void printCounts() {
  std::fprintf(stderr, "fuzz_landmark_model: %ld models, %ld accepted by the check, %ld loaded with 68 points\n",
               counts.inputs, counts.accepted, counts.loaded);
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(modelPath).parent_path(), ignored);
}

// ---- Seeds ----------------------------------------------------------------

using Tree = dlib::impl::regression_tree;
using Column = dlib::matrix<float, 0, 1>;

Column column(long rows, float value) {
  Column c(rows);
  for (long i = 0; i < rows; ++i) c(i) = value;
  return c;
}

// A mean shape of 68 points laid out as a face is, in the unit square (the
// loader refuses one that is not): the jaw a U from left to right, brows,
// the nose, the right eye left of the left one, the mouth, the chin lowest.
void faceLayout(Column& shape) {
  const double pi = std::acos(-1.0);
  const auto put = [&](long i, double x, double y) {
    shape(2 * i) = static_cast<float>(x);
    shape(2 * i + 1) = static_cast<float>(y);
  };
  for (long i = 0; i <= 16; ++i) put(i, 0.05 + 0.9 * i / 16.0, 0.35 + 0.6 * std::sin(pi * i / 16.0));
  for (long i = 17; i <= 26; ++i) put(i, 0.15 + 0.7 * (i - 17) / 9.0, 0.25);
  for (long i = 27; i <= 30; ++i) put(i, 0.5, 0.35 + 0.25 * (i - 27) / 3.0);
  for (long i = 31; i <= 35; ++i) put(i, 0.4 + 0.2 * (i - 31) / 4.0, 0.65);
  for (long i = 36; i <= 47; ++i) {
    const double angle = 2 * pi * ((i - 36) % 6) / 6.0;
    put(i, (i < 42 ? 0.3 : 0.7) + 0.06 * std::cos(angle), 0.38 + 0.03 * std::sin(angle));
  }
  for (long i = 48; i <= 67; ++i) {
    const double angle = 2 * pi * (i - 48) / 20.0;
    put(i, 0.5 + 0.15 * std::cos(angle), 0.8 + 0.05 * std::sin(angle));
  }
}

// `cascades` cascades of `trees` trees `depth` levels deep over `parts` parts.
std::string seedModel(long parts, int cascades, int trees, int depth) {
  Column shape(2 * parts);
  for (long i = 0; i < parts; ++i) {
    shape(2 * i) = static_cast<float>(i % 8) / 8;
    shape(2 * i + 1) = static_cast<float>(i / 8) / 9;
  }
  if (parts == 68) faceLayout(shape);
  const unsigned long splits = (1ul << depth) - 1;
  std::vector<std::vector<Tree>> forests(cascades);
  std::vector<std::vector<unsigned long>> anchors(cascades);
  std::vector<std::vector<dlib::vector<float, 2>>> offsets(cascades);
  for (int c = 0; c < cascades; ++c) {
    for (int t = 0; t < trees; ++t) {
      Tree tree;
      for (unsigned long s = 0; s < splits; ++s) tree.splits.push_back({s % 4, (s + 1) % 4, static_cast<float>(s)});
      for (unsigned long l = 0; l <= splits; ++l) tree.leaf_values.push_back(column(2 * parts, 0.01f * static_cast<float>(l)));
      forests[c].push_back(tree);
    }
    for (unsigned long p = 0; p < 4; ++p) {
      anchors[c].push_back(p % static_cast<unsigned long>(parts));
      offsets[c].emplace_back(0.02f * static_cast<float>(p), -0.01f);
    }
  }
  std::ostringstream out;
  dlib::serialize(1, out);
  dlib::serialize(shape, out);
  dlib::serialize(forests, out);
  dlib::serialize(anchors, out);
  dlib::serialize(offsets, out);
  return out.str();
}

void writeSeeds(const std::string& folder) {
  std::ifstream real(testsupport::landmarkModelPath(), std::ios::binary);
  std::string start(4096, '\0');
  real.read(start.data(), static_cast<std::streamsize>(start.size()));
  const std::pair<const char*, std::string> seeds[] = {
      {"68-points-1-tree", seedModel(68, 1, 1, 1)},
      {"5-points-2-cascades-depth-2", seedModel(5, 2, 2, 2)},
      {"real-model-first-4096-bytes", start},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// ---- The properties ---------------------------------------------------------

void fitAll(const dlib::shape_predictor& predictor) {
  dlib::array2d<unsigned char> picture(48, 48);
  for (long r = 0; r < 48; ++r) {
    for (long c = 0; c < 48; ++c) picture[r][c] = static_cast<unsigned char>((r * 37 + c * 11) & 0xFF);
  }
  for (const dlib::rectangle& box : {dlib::rectangle(8, 8, 39, 39), dlib::rectangle(30, -10, 70, 30),
                                     dlib::rectangle(100, 100, 120, 140), dlib::rectangle(0, 0, 0, 0)}) {
    const dlib::full_object_detection shape = predictor(picture, box);
    require(shape.num_parts() == predictor.num_parts(), "a fit has not one point per part");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("FACETRACKER_WRITE_SEEDS")) {
    writeSeeds(folder);
    std::exit(0);
  }
  std::string folder = (std::filesystem::temp_directory_path() / "landmark-model-fuzz-XXXXXX").string();
  require(mkdtemp(folder.data()) != nullptr, "cannot make a folder for the model files");
  modelPath = folder + "/model.dat";
  std::atexit(printCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ++counts.inputs;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream in(bytes);
  const std::string problem = checkShapeModel(in, size).why();
  long parts = 0;
  if (problem.empty()) {
    ++counts.accepted;
    std::istringstream again(bytes);
    dlib::shape_predictor predictor;
    try {
      dlib::deserialize(predictor, again);
    } catch (const std::exception&) {
      fail("dlib refused a model the check accepted");
    }
    parts = static_cast<long>(predictor.num_parts());
    require(parts >= 1, "an accepted model without parts");
    fitAll(predictor);
  }

  std::ofstream(modelPath, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const LandmarkFitter::Loaded loaded = LandmarkFitter::load(modelPath);
  if (loaded.fitter) {
    ++counts.loaded;
    require(problem.empty() && parts == 68, "a fitter for a model the check refused or of other than 68 points");
    require(!loaded.failure, "a fitter with an error");
  } else {
    // A model of 68 points the check takes may still start its fits from a
    // mean shape that is no face's: refused for that alone.
    require(!problem.empty() || parts != 68 || loaded.failure.why().find("its mean shape is not") != std::string::npos,
            "no fitter for a good model of 68 points");
    require(loaded.failure.why().rfind("landmark model '" + modelPath + "': ", 0) == 0, "the error does not name the file");
    require(loaded.failure.why().find('\n') == std::string::npos, "the error is more than one line");
  }
  return 0;
}
