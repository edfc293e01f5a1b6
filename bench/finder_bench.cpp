// The face finder on a 320 x 240 kit image against the bare OpenCV pipeline
// it wraps (RGB to gray, equalise, detectMultiScale with the same settings and
// cascade), on the same photographs, with OpenCV on 1 and on 2 threads.
//
//   build/bench/bench_finder --benchmark_repetitions=100
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   (one line)
//
// Compare the real-time medians; a frame of the 30 fps loop is 33 ms.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "Paths.h"
#include "ofImage.h"
#include "ofxCvHaarFinder.h"

namespace {

const std::string kCascade = testsupport::cascadePath();
// Faces of several sizes and a picture without one, as a camera would bring.
const char* const kPhotos[] = {"astronaut.png", "messi.png", "basketball.png",
                               "coffee_noface.png"};
// One pass over the photographs per repetition: short repetitions, randomly
// interleaved, spread the noise of a shared machine evenly over both sides.
constexpr int kFramesPerRun = 4;

struct Frames {
  std::vector<cv::Mat> rgb;
  std::vector<ofImage> images;
};

const Frames& frames() {
  static const Frames loaded = [] {
    Frames f;
    for (const char* photo : kPhotos) {
      const std::string path = testsupport::fixturePath(photo);
      const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
      if (bgr.empty()) throw std::runtime_error("cannot read " + path);
      cv::Mat rgb;
      cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
      f.rgb.push_back(rgb);
      f.images.emplace_back();
      f.images.back().setFromPixels(rgb.data, rgb.cols, rgb.rows, OF_IMAGE_COLOR, true);
    }
    return f;
  }();
  return loaded;
}

void BM_Finder(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(0)));
  const std::vector<ofImage>& images = frames().images;
  ofxCvHaarFinder finder;
  finder.loadClassifier(kCascade);
  if (!finder.isClassifierLoaded()) state.SkipWithError("no cascade");
  size_t frame = 0;
  int64_t faces = 0;
  for (auto _ : state) {
    faces += finder.findHaarObjects(images[frame++ % images.size()], 0, 0);
  }
  state.counters["faces"] = benchmark::Counter(static_cast<double>(faces));
}

void BM_BareOpenCv(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(0)));
  const std::vector<cv::Mat>& images = frames().rgb;
  cv::CascadeClassifier cascade;
  if (!cascade.load(kCascade)) state.SkipWithError("no cascade");
  cv::Mat gray;
  std::vector<cv::Rect> hits;
  size_t frame = 0;
  int64_t faces = 0;
  for (auto _ : state) {
    cv::cvtColor(images[frame++ % images.size()], gray, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(gray, gray);
    cascade.detectMultiScale(gray, hits, static_cast<double>(1.08f), 2,
                             cv::CASCADE_DO_CANNY_PRUNING, cv::Size(0, 0));
    faces += static_cast<int64_t>(hits.size());
  }
  state.counters["faces"] = benchmark::Counter(static_cast<double>(faces));
}

// Real time: with 2 threads, OpenCV's workers do part of the work.
void onOneAndTwoThreads(benchmark::internal::Benchmark* b) {
  b->ArgName("cv_threads")
      ->Arg(1)
      ->Arg(2)
      ->Iterations(kFramesPerRun)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Finder)->Apply(onOneAndTwoThreads);
BENCHMARK(BM_BareOpenCv)->Apply(onOneAndTwoThreads);

}  // namespace

BENCHMARK_MAIN();
