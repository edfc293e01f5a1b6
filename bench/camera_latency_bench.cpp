// From a camera frame's capture time to the third datagram of the first
// report that uses it, through the real V4L2 path (the kit's camera source,
// libv4l2, an emulated USB camera stamping each frame), against
// the bare detection of the same frames in the same run.
//
//   build/bench/bench_camera_latency [FRAMES] [FORMAT]      (default 300 YUYV)
//
// The tracker runs on the kit's real frame loop (camera_latency_probe) under
// its own Xvfb, in a network of its own; the camera's log gives each frame's
// capture time (its V4L2 buffer timestamp) and the time it was dequeued.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EmulatedCameras.h"
#include "Paths.h"
#include "PrivateNetwork.h"
#include "XProgram.h"

namespace {

struct Spread {
  double median, p95;
};

Spread spreadOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5)]; };
  return {at(0.5), at(0.95)};
}

void row(const char* figure, const Spread& s) { std::printf("| %-52s | %9.2f ms | %9.2f ms |\n", figure, s.median, s.p95); }

}  // namespace

int main(int argc, char** argv) {
  const std::string frames = argc > 1 ? argv[1] : "300";
  const std::string format = argc > 2 ? argv[2] : "YUYV";
  if (!testsupport::enterPrivateNetwork()) {
    std::fprintf(stderr, "note: no private network (needs root); using the machine's loopback\n");
  }
  const std::string buildDir = testsupport::buildDir();
  testsupport::EmulatedCameraLog log;
  const std::string cameras = "capture pictures=" + testsupport::fixturePath("coffee_noface.png") +
                              "; capture stamp formats=" + format +
                              " sizes=320x240 fps=30 pictures=" + testsupport::fixturePath("astronaut.png");
  testsupport::XProgram probe({buildDir + "/bench/camera_latency_probe", frames}, buildDir,
                              {"EMULATED_V4L2=" + cameras, log.environment(), testsupport::emulatedCameraPreload()});
  const auto status = probe.process().waitForExit(std::chrono::seconds(30 + std::stoi(frames)));
  if (status != 0) {
    std::fprintf(stderr, "camera_latency_probe failed (%d): %s%s\n", status.value_or(-1),
                 probe.process().standardOutput().c_str(), probe.process().standardError().c_str());
    return 1;
  }

  std::map<long, testsupport::EmulatedFrame> delivered;
  for (const auto& f : log.frames()) delivered[static_cast<long>(f.sequence)] = f;
  std::vector<double> total, toDequeue, toUpdate, processing, bare;
  std::istringstream lines(probe.process().standardOutput());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "sample") {
      long sequence = 0;
      long long updateStart = 0, third = 0;
      words >> sequence >> updateStart >> third;
      const auto f = delivered.find(sequence);
      if (f == delivered.end()) continue;
      total.push_back((third - f->second.captureNs) / 1e6);
      toDequeue.push_back((f->second.dequeuedNs - f->second.captureNs) / 1e6);
      toUpdate.push_back((updateStart - f->second.dequeuedNs) / 1e6);
      processing.push_back((third - updateStart) / 1e6);
    } else if (kind == "bare") {
      long long ns = 0;
      words >> ns;
      bare.push_back(ns / 1e6);
    }
  }
  if (total.empty() || bare.empty()) {
    std::fprintf(stderr, "no samples\n");
    return 1;
  }
  std::printf("camera: %s 320x240 at 30 fps; %zu frames used by a report, %zu delivered\n\n", format.c_str(),
              total.size(), delivered.size());
  std::printf("| %-52s | %12s | %12s |\n", "figure", "median", "p95");
  std::printf("|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(14, '-').c_str(), std::string(14, '-').c_str());
  row("capture to third datagram of the first report", spreadOf(total));
  row("  capture to dequeued (V4L2 wake-up)", spreadOf(toDequeue));
  row("  dequeued to update hook (decode, waiting for loop)", spreadOf(toUpdate));
  row("  update hook to third datagram (grab, detect, draw)", spreadOf(processing));
  row("bare detection of the same frames", spreadOf(bare));
  const double ratio = spreadOf(total).median / spreadOf(bare).median;
  std::printf("\nratio of medians, capture to report / bare detection: %.2f\n", ratio);
  return 0;
}
