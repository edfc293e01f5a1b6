// The lighter searches against the bare OpenCV search they replace (RGB to
// gray, equalise, detectMultiScale over the whole picture at every size), on
// the same photograph, OpenCV on 2 threads: the near search of a followed
// face (what --search-near runs between full searches), the search
// --search-near makes on a crowd (around every face, or the whole picture
// when that would cost less), and the full search from a smallest face of
// 40 and 60 pixels (--min-face). CPU time, which is what a small machine runs
// short of.
//
//   build/bench/bench_light --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//   (one line)
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaceSearch.h"
#include "HaarFaceDetector.h"
#include "Paths.h"
#include "ofImage.h"

namespace {

const std::string kCascade = testsupport::cascadePath();
// A face of 122 pixels (half the picture's height) and one of 32.
const char* const kPhotos[] = {"astronaut.png", "basketball.png"};

struct Photo {
  cv::Mat rgb;
  ofImage image;
};

const Photo& photo(int64_t index) {
  static const std::vector<Photo> loaded = [] {
    std::vector<Photo> photos;
    for (const char* name : kPhotos) {
      const std::string path = testsupport::fixturePath(name);
      const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
      if (bgr.empty()) throw std::runtime_error("cannot read " + path);
      Photo p;
      cv::cvtColor(bgr, p.rgb, cv::COLOR_BGR2RGB);
      p.image.setFromPixels(p.rgb.data, p.rgb.cols, p.rgb.rows, OF_IMAGE_COLOR, true);
      photos.push_back(p);
    }
    return photos;
  }();
  return loaded.at(static_cast<size_t>(index));
}

// Crowds: the astronaut's head at `side` pixels, `count` times in a grid.
struct Crowd {
  int count;
  int side;
};
const Crowd kCrowds[] = {{3, 70}, {4, 100}, {6, 60}, {12, 50}, {20, 40}, {30, 30}};

const Photo& crowd(int64_t index) {
  static const std::vector<Photo> made = [] {
    const cv::Mat astronaut = cv::imread(testsupport::fixturePath("astronaut.png"), cv::IMREAD_COLOR);
    if (astronaut.empty()) throw std::runtime_error("cannot read astronaut.png");
    std::vector<Photo> crowds;
    for (const Crowd& c : kCrowds) {
      // The head with a margin: a face of about `side`.
      const int tile = c.side * 6 / 5;
      cv::Mat head;
      cv::resize(astronaut(cv::Rect(70, 6, 182, 182)), head, cv::Size(tile, tile), 0, 0, cv::INTER_AREA);
      cv::Mat scene(240, 320, CV_8UC3, cv::Scalar(40, 40, 40));
      const int columns = 320 / tile;
      for (int i = 0; i < c.count; ++i) {
        head.copyTo(scene(cv::Rect(i % columns * tile, i / columns * tile, tile, tile)));
      }
      Photo p;
      cv::cvtColor(scene, p.rgb, cv::COLOR_BGR2RGB);
      p.image.setFromPixels(p.rgb.data, p.rgb.cols, p.rgb.rows, OF_IMAGE_COLOR, true);
      crowds.push_back(p);
    }
    return crowds;
  }();
  return made.at(static_cast<size_t>(index));
}

void bareFullSearch(benchmark::State& state, const cv::Mat& rgb) {
  cv::setNumThreads(2);
  cv::CascadeClassifier cascade;
  if (!cascade.load(kCascade)) state.SkipWithError("no cascade");
  cv::Mat gray;
  std::vector<cv::Rect> hits;
  for (auto _ : state) {
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(gray, gray);
    cascade.detectMultiScale(gray, hits, static_cast<double>(1.08f), 2, cv::CASCADE_DO_CANNY_PRUNING);
    benchmark::DoNotOptimize(hits.data());
  }
}

void BM_BareFullSearch(benchmark::State& state) { bareFullSearch(state, photo(state.range(0)).rgb); }
void BM_BareFullSearchOfACrowd(benchmark::State& state) { bareFullSearch(state, crowd(state.range(0)).rgb); }

// What --search-near searches between full searches while it follows every
// face of a crowd: the areas around them, or the whole picture when those
// would cost about as much.
void BM_NearSearchOfACrowd(benchmark::State& state) {
  cv::setNumThreads(2);
  const ofImage& image = crowd(state.range(0)).image;
  HaarFaceDetector detector;
  if (!detector.load(kCascade)) state.SkipWithError("no cascade");
  FaceSearch::Settings settings;
  settings.near = true;
  settings.fullEvery = 1000000;
  FaceSearch search(settings, 320, 240);
  const FaceSearch::Cost cost = [&](const std::vector<SearchArea>& areas) { return detector.searchCost(areas, 320, 240); };
  const std::vector<ofRectangle> faces = detector.detect(image, search.next({}, {})).faces;
  if (faces.empty()) state.SkipWithError("no face to follow");
  for (auto _ : state) benchmark::DoNotOptimize(detector.detect(image, search.next(faces, faces, cost)).faces.data());
}

// The near search of the face the full search finds, as FaceSearch plans it.
void BM_NearSearch(benchmark::State& state) {
  cv::setNumThreads(2);
  const ofImage& image = photo(state.range(0)).image;
  HaarFaceDetector detector;
  if (!detector.load(kCascade)) state.SkipWithError("no cascade");
  FaceSearch::Settings settings;
  settings.near = true;
  settings.fullEvery = 1000000;
  FaceSearch search(settings, 320, 240);
  const std::vector<ofRectangle> faces = detector.detect(image, search.next({}, {})).faces;
  if (faces.empty()) state.SkipWithError("no face to follow");
  size_t found = 0;
  for (auto _ : state) found += detector.detect(image, search.next(faces, faces)).faces.size();
  if (found != state.iterations() * faces.size()) state.SkipWithError("the near search lost the face");
}

void BM_FullSearchFrom(benchmark::State& state) {
  cv::setNumThreads(2);
  const ofImage& image = photo(state.range(0)).image;
  HaarFaceDetector detector;
  if (!detector.load(kCascade)) state.SkipWithError("no cascade");
  FaceSearch::Settings settings;
  settings.minFace = static_cast<int32_t>(state.range(1));
  FaceSearch search(settings, 320, 240);
  for (auto _ : state) benchmark::DoNotOptimize(detector.detect(image, search.next({}, {})).faces.data());
}

BENCHMARK(BM_BareFullSearch)->ArgName("photo")->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_BareFullSearchOfACrowd)->ArgName("crowd")->DenseRange(0, 5)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_NearSearchOfACrowd)->ArgName("crowd")->DenseRange(0, 5)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_NearSearch)->ArgName("photo")->Arg(0)->Arg(1)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_FullSearchFrom)->ArgNames({"photo", "min"})->Args({0, 40})->Args({0, 60})->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
