// Landmark fitting and the gesture reading per frame against bare dlib
// fitting on the same frame and box, and loading the 68-point model (with its
// check) against dlib deserializing it alone.
//
//   build/bench/bench_gestures --benchmark_repetitions=30
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   (one line)
//
// Compare the real-time medians; a frame of the 30 fps loop is 33 ms.
//
//   build/bench/bench_gestures --load-memory project|bare
// loads the model once in a fresh process and prints the resident memory the
// load took at its peak and kept, in kB (within one process, memory freed by
// an earlier load would be reused unseen).
#include <benchmark/benchmark.h>
#include <cstdio>

#include <dlib/image_processing/shape_predictor.h>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaceCheck.h"
#include "FaceReading.h"
#include "FaceSmoother.h"
#include "LandmarkFitter.h"
#include "Paths.h"

namespace {

// The faces of the fixtures in the finder's boxes: a large one and a small one.
struct Frame {
  cv::Mat gray;
  cv::Rect box;
  dlib::array2d<unsigned char> dlibImage;
};

std::vector<std::unique_ptr<Frame>> loadFrames() {
  const struct {
    const char* photo;
    cv::Rect box;
  } faces[] = {{"astronaut.png", {100, 36, 122, 122}}, {"basketball.png", {58, 49, 32, 32}}};
  std::vector<std::unique_ptr<Frame>> frames;
  for (const auto& face : faces) {
    const std::string path = testsupport::fixturePath(face.photo);
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("cannot read " + path);
    auto frame = std::make_unique<Frame>();
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::cvtColor(rgb, frame->gray, cv::COLOR_RGB2GRAY);
    frame->box = face.box;
    // dlib's own image, filled once: the bare side pays for fitting only.
    frame->dlibImage.set_size(frame->gray.rows, frame->gray.cols);
    for (int r = 0; r < frame->gray.rows; ++r) {
      for (int c = 0; c < frame->gray.cols; ++c) frame->dlibImage[r][c] = frame->gray.at<unsigned char>(r, c);
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

const std::vector<std::unique_ptr<Frame>>& frames() {
  static const std::vector<std::unique_ptr<Frame>> loaded = loadFrames();
  return loaded;
}

const LandmarkFitter& fitter() {
  static const LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  if (!loaded.fitter) throw std::runtime_error(loaded.failure.why());
  return *loaded.fitter;
}

dlib::shape_predictor bareLoad() {
  dlib::shape_predictor predictor;
  std::ifstream in(testsupport::landmarkModelPath(), std::ios::binary);
  dlib::deserialize(predictor, in);
  return predictor;
}

const dlib::shape_predictor& barePredictor() {
  static const dlib::shape_predictor predictor = bareLoad();
  return predictor;
}

void BM_FitAndRead(benchmark::State& state) {
  const auto& all = frames();
  const LandmarkFitter& f = fitter();
  const Frame& frame = *all[static_cast<std::size_t>(state.range(0))];
  const ofRectangle box(frame.box.x, frame.box.y, frame.box.width, frame.box.height);
  for (auto _ : state) {
    const std::optional<LandmarkFitter::Fit> points = f.fit(frame.gray, box);
    std::optional<FaceReading> reading = readFace(points->landmarks, frame.gray.cols, frame.gray.rows);
    benchmark::DoNotOptimize(reading);
  }
}

void BM_BareDlibFit(benchmark::State& state) {
  const auto& all = frames();
  const dlib::shape_predictor& predictor = barePredictor();
  const Frame& frame = *all[static_cast<std::size_t>(state.range(0))];
  const cv::Rect& b = frame.box;
  for (auto _ : state) {
    dlib::full_object_detection shape =
        predictor(frame.dlibImage, dlib::rectangle(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1));
    benchmark::DoNotOptimize(shape);
  }
}

void BM_Read(benchmark::State& state) {
  const auto& all = frames();
  const Frame& frame = *all[static_cast<std::size_t>(state.range(0))];
  const FaceLandmarks points =
      fitter().fit(frame.gray, ofRectangle(frame.box.x, frame.box.y, frame.box.width, frame.box.height))->landmarks;
  for (auto _ : state) {
    std::optional<FaceReading> reading = readFace(points, frame.gray.cols, frame.gray.rows);
    benchmark::DoNotOptimize(reading);
  }
}

// The face check alone on the region the fit gives (what --track adds to a
// fit, per face and frame), against the fit.
void BM_Check(benchmark::State& state) {
  const Frame& frame = *frames()[static_cast<std::size_t>(state.range(0))];
  const FaceRegion region =
      fitter().fit(frame.gray, ofRectangle(frame.box.x, frame.box.y, frame.box.width, frame.box.height))->region;
  FaceCheck check;
  for (auto _ : state) {
    float score = check.score(frame.gray, region);
    benchmark::DoNotOptimize(score);
  }
}

// Smoothing one fitted face (--smooth): 150 values through the 1€ filter, on
// frames 1/30 s apart.
void BM_Smooth(benchmark::State& state) {
  const Frame& frame = *frames()[0];
  const LandmarkFitter::Fit fit =
      *fitter().fit(frame.gray, ofRectangle(frame.box.x, frame.box.y, frame.box.width, frame.box.height));
  const FittedFace face{fit.landmarks, *readFace(fit.landmarks, frame.gray.cols, frame.gray.rows), 0.9f};
  FaceSmoother smoother(OneEuroFilter::Settings{0.5, 10, 1}, static_cast<float>(frame.gray.cols));
  double seconds = 0;
  for (auto _ : state) {
    FittedFace smoothed = smoother.smooth(face, seconds += 1 / 30.0);
    benchmark::DoNotOptimize(smoothed);
  }
}

// Resident memory in kB: now ("VmRSS:") or at its peak ("VmHWM:").
long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

template <typename Load>
void printLoadMemory(Load load) {
  const long before = statusKb("VmRSS:");
  auto model = load();
  benchmark::DoNotOptimize(model);
  std::printf("%ld %ld\n", statusKb("VmHWM:") - before, statusKb("VmRSS:") - before);
}

std::unique_ptr<LandmarkFitter> projectLoad() {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  if (!loaded.fitter) throw std::runtime_error(loaded.failure.why());
  return std::move(loaded.fitter);
}

void BM_LoadModel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(projectLoad());
}

void BM_BareDlibLoad(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bareLoad());
}

void onBothFaces(benchmark::internal::Benchmark* b) {
  b->ArgName("face")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_FitAndRead)->Apply(onBothFaces);
BENCHMARK(BM_BareDlibFit)->Apply(onBothFaces);
BENCHMARK(BM_Read)->Apply(onBothFaces);
BENCHMARK(BM_Check)->Apply(onBothFaces);
BENCHMARK(BM_Smooth);
// A second each: a few repetitions, whatever the command line asks.
BENCHMARK(BM_LoadModel)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDlibLoad)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-memory") {
    if (std::string(argv[2]) == "project") {
      printLoadMemory(projectLoad);
    } else {
      printLoadMemory([] { return std::make_unique<dlib::shape_predictor>(bareLoad()); });
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
