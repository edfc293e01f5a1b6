// The tracker on the kit's real frame loop, reading a camera whose frames
// carry their sequence number (an emulated camera's stamp), and noting for
// each new frame when the update hook that took it began and when the third
// datagram of the report that followed arrived on 127.0.0.1:12345. After
// that many frames it times the bare OpenCV detection of each of them, prints
// everything and ends. Started by bench_camera_latency.
//
//   camera_latency_probe FRAMES      (in the build folder, beside data/)
//
// Output, times in ns of CLOCK_MONOTONIC:
//   sample SEQUENCE UPDATE_START THIRD_DATAGRAM
//   bare DETECTION_DURATION
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <optional>
#include <time.h>
#include <vector>

#include "EmulatedCameraSettings.h"
#include "OscDecoder.h"
#include "UdpReceiver.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

namespace {

bool isFaceSize(const testsupport::Bytes& datagram) {
  const testsupport::OscDecoding decoding = testsupport::decodeOsc(datagram);
  if (!decoding) return false;
  const std::vector<testsupport::OscMessage> messages = decoding.packet->messages();
  return !messages.empty() && messages[0].address == "/face/size";
}

int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

class LatencyProbe : public testApp {
 public:
  explicit LatencyProbe(size_t frames) : frames_(frames), listener_(12345) {}

  void update() override {
    if (finished_) return;
    const int64_t start = monotonicNs();
    testApp::update();
    if (!grabber().isFrameNew()) return;
    const uint8_t* pixels = grabber().getPixels();
    const long sequence = testsupport::stampedSequence(pixels, camWidth, camHeight);
    if (sequence < 0) return;
    pending_ = Sample{sequence, start, 0};
    pictures_.emplace_back(pixels, pixels + camWidth * camHeight * 3);
  }

  void draw() override {
    if (finished_) return;
    testApp::draw();
    // Every draw sends the three datagrams of a report: take them all, up to
    // "/face/size", and its time when the report is the first of a new frame.
    for (int i = 0; i < 3; ++i) {
      const std::optional<testsupport::Bytes> datagram = listener_.receive(std::chrono::seconds(60));
      if (datagram && isFaceSize(*datagram)) break;
    }
    if (pending_) {
      pending_->thirdDatagram = monotonicNs();
      samples_.push_back(*pending_);
      pending_.reset();
    }
    if (samples_.size() >= frames_) finish();
  }

 private:
  struct Sample {
    long sequence;
    int64_t updateStart;
    int64_t thirdDatagram;
  };

  // Prints the samples and the bare detection of the same frames, then ends
  // the program the way SIGTERM does (the camera stopped before exit()).
  void finish() {
    finished_ = true;
    for (const auto& s : samples_) {
      std::printf("sample %ld %lld %lld\n", s.sequence, static_cast<long long>(s.updateStart),
                  static_cast<long long>(s.thirdDatagram));
    }
    // The finder's own steps on the same frames, with nothing of the kit.
    cv::CascadeClassifier cascade("data/haarcascade_frontalface_default.xml");
    cv::Mat gray;
    std::vector<cv::Rect> faces;
    for (auto& rgb : pictures_) {
      const cv::Mat picture(camHeight, camWidth, CV_8UC3, rgb.data());
      const int64_t start = monotonicNs();
      cv::cvtColor(picture, gray, cv::COLOR_RGB2GRAY);
      cv::equalizeHist(gray, gray);
      cascade.detectMultiScale(gray, faces, static_cast<double>(1.08f), 2, cv::CASCADE_DO_CANNY_PRUNING);
      std::printf("bare %lld\n", static_cast<long long>(monotonicNs() - start));
    }
    std::fflush(stdout);
    std::raise(SIGTERM);
  }

  const size_t frames_;
  bool finished_ = false;
  testsupport::UdpReceiver listener_;
  std::optional<Sample> pending_;
  std::vector<Sample> samples_;
  std::vector<std::vector<uint8_t>> pictures_;
};

}  // namespace

int main(int argc, char** argv) {
  const size_t frames = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 300;
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
  ofRunApp(new LatencyProbe(frames));
  return 0;
}
