// From a new camera frame taken over in the update hook to the third report
// datagram received on 127.0.0.1:12345: update (grab, copy, detection) and
// the draw hook (picture, outlines, report), against the bare OpenCV
// detection of the same frame in the same run. The difference of the medians
// is what the tracker adds to the detector.
//
//   build/bench/bench_report_latency --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "GlTestWindow.h"
#include "HaarFaceDetector.h"
#include "Paths.h"
#include "ScriptedFrameSource.h"
#include "UdpReceiver.h"
#include "testApp.h"

namespace {

const std::string kCascade = testsupport::cascadePath();

cv::Mat photo() {
  static const cv::Mat bgr = cv::imread(testsupport::fixturePath("astronaut.png"));
  return bgr;
}

void BM_FrameToThirdDatagram(benchmark::State& state) {
  auto& window = testsupport::GlTestWindow::shared();
  testsupport::UdpReceiver listener(12345);
  const auto script = std::make_shared<testsupport::FrameScript>();
  auto detector = std::make_unique<HaarFaceDetector>();
  if (!detector->load(kCascade)) {
    state.SkipWithError("the cascade does not load");
    return;
  }
  // The built-in options: the report goes to localhost:12345.
  testApp app(TrackerOptions(), std::make_unique<testsupport::ScriptedFrameSource>(script), std::move(detector));
  app.setup();
  int reads = 1;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous frame is rendered, as the buffer swap that ends every
    // display pass leaves it before the next update.
    glFinish();
    script->push(photo());
    script->waitForReads(++reads);  // the frame waits in the grabber
    state.ResumeTiming();
    app.update();
    window.window().drawFrame(app);
    for (int i = 0; i < 3; ++i) listener.receive(std::chrono::seconds(5));
  }
  script->end();
}
BENCHMARK(BM_FrameToThirdDatagram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareDetection(benchmark::State& state) {
  cv::CascadeClassifier cascade(kCascade);
  cv::Mat rgb, gray;
  cv::cvtColor(photo(), rgb, cv::COLOR_BGR2RGB);
  std::vector<cv::Rect> faces;
  for (auto _ : state) {
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    cv::equalizeHist(gray, gray);
    cascade.detectMultiScale(gray, faces, static_cast<double>(1.08f), 2, cv::CASCADE_DO_CANNY_PRUNING);
    benchmark::DoNotOptimize(faces.data());
  }
}
BENCHMARK(BM_BareDetection)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
