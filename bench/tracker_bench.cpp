// The tracker's own per-frame work, detection and the buffer swap left out,
// under the kit's real window on a private Xvfb (Mesa renders on the CPU):
//   - the update hook's copy of a new camera frame into the finder's image,
//     against a bare memcpy of the same 320 x 240 x 3 bytes;
//   - the draw hook with 0, 1 and 10 faces in the list (from a scripted
//     detector), against a bare frame
//     that draws only the camera picture (clear, screen set-up, one textured
//     quad), each finished with glFinish;
//   - the draw hook with --no-window (tracking and the report, no drawing).
//
//   build/bench/bench_tracker --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <cstring>
#include <memory>
#include <vector>

#include "GlTestWindow.h"
#include "ScriptedTracker.h"
#include "ofBaseApp.h"
#include "ofTexture.h"
#include "testApp.h"

namespace {

testsupport::GlTestWindow& window() { return testsupport::GlTestWindow::shared(); }

std::vector<uint8_t> cameraFrame() {
  std::vector<uint8_t> pixels(320 * 240 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  return pixels;
}

void BM_UpdateCopy(benchmark::State& state) {
  const std::vector<uint8_t> pixels = cameraFrame();
  ofImage image;
  for (auto _ : state) {
    image.setFromPixels(pixels.data(), 320, 240, OF_IMAGE_COLOR, true);
    benchmark::DoNotOptimize(image.getPixels());
  }
}
BENCHMARK(BM_UpdateCopy);

void BM_BareMemcpy(benchmark::State& state) {
  const std::vector<uint8_t> pixels = cameraFrame();
  std::vector<uint8_t> copy(pixels.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), pixels.data(), pixels.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareMemcpy);

// A tracker showing a camera picture, with `faces` faces in its list, the
// widest one accepted on every draw after the first.
struct TrackerWithFaces {
  testsupport::ScriptedTracker scripted;

  explicit TrackerWithFaces(int faces, bool noWindow = false) : scripted(optionsFor(noWindow)) {
    std::vector<ofRectangle> boxes;
    for (int i = 0; i < faces; ++i) boxes.emplace_back(10.0f + 25 * i, 40, 40.0f + i, 40.0f + i);
    scripted.newFrame(boxes);
    scripted.app().draw();
  }
  testApp& app() { return scripted.app(); }

  static TrackerOptions optionsFor(bool noWindow) {
    window();  // before the tracker: its picture's texture needs the GL context
    TrackerOptions options = testsupport::ScriptedTracker::quietOptions();
    options.noWindow = noWindow;
    return options;
  }
};

void BM_DrawHook(benchmark::State& state) {
  TrackerWithFaces tracker(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window().window().drawFrame(tracker.app());
    glFinish();
  }
}
BENCHMARK(BM_DrawHook)->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// The same hook with --no-window: tracking and the report, nothing drawn.
void BM_DrawHookWithoutWindow(benchmark::State& state) {
  TrackerWithFaces tracker(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    tracker.app().draw();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawHookWithoutWindow)->Arg(0)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Only what every frame of any program showing the camera does.
class BareFrame : public ofBaseApp {
 public:
  BareFrame() {
    picture_.allocate(320, 240);
    picture_.loadData(std::vector<uint8_t>(320 * 240 * 3).data(), 320, 240);
  }
  void draw() override {
    glScalef(2, 2, 1);
    picture_.draw(0, 0, 320, 240);
  }

 private:
  ofTexture picture_;
};

void BM_BareFrame(benchmark::State& state) {
  window();
  BareFrame bare;
  for (auto _ : state) {
    window().window().drawFrame(bare);
    glFinish();
  }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
