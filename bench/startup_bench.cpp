// Start-up and memory of the camera program against a bare program doing
// the same frame (bare_tracker: the same window, cascade and report, no
// camera code), in one run: each started in turn on the same private Xvfb,
// on a machine without a camera. Start-up is exec to the first report
// datagram received; memory is the resident set 5 s after exec.
//
//   build/bench/bench_startup [REPETITIONS] [PROGRAM]   (default 10, build/facetracker)
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Paths.h"
#include "Process.h"
#include "UdpReceiver.h"
#include "Xvfb.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

struct Run {
  double startupMs;
  double residentMb;
  size_t libraries;  // shared objects mapped
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double residentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return -1;
}

size_t librariesMapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> files;
  for (std::string line; std::getline(maps, line);) {
    const auto slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) files.insert(line.substr(slash));
  }
  return files.size();
}

// Starts `argv` (with the port appended as it wants it), and measures it.
Run measure(std::vector<std::string> argv, bool portAsSend, const std::string& display,
            const std::string& folder) {
  testsupport::UdpReceiver listener;
  const std::string port = std::to_string(listener.port());
  if (portAsSend) {
    argv.insert(argv.end(), {"--send", "127.0.0.1:" + port});
  } else {
    argv.push_back(port);
  }
  const auto started = Clock::now();
  testsupport::Process program(argv, {{"DISPLAY=" + display}, folder});
  const auto first = listener.receive(60s);
  const auto arrived = Clock::now();
  if (!first) {
    std::fprintf(stderr, "%s sent nothing within 60 s: %s%s\n", argv[0].c_str(), program.standardOutput().c_str(),
                 program.standardError().c_str());
    std::exit(1);
  }
  std::this_thread::sleep_until(started + 5s);
  const Run run{std::chrono::duration<double, std::milli>(arrived - started).count(), residentMb(program.pid()),
                librariesMapped(program.pid())};
  program.signal(SIGTERM);
  program.waitForExit(20s);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 10;
  const std::string build = testsupport::buildDir();
  const std::string program = argc > 2 ? argv[2] : build + "/facetracker";
  testsupport::Xvfb xvfb;
  const std::vector<std::string> tracker = {program};
  const std::vector<std::string> bare = {build + "/bench/bare_tracker",
                                         build + "/data/haarcascade_frontalface_default.xml"};
  std::vector<Run> ours, theirs;
  for (int i = 0; i < repetitions; ++i) {
    // Alternating which goes first: neither always finds the caches warm.
    if (i % 2 == 0) ours.push_back(measure(tracker, true, xvfb.display(), build));
    theirs.push_back(measure(bare, false, xvfb.display(), build));
    if (i % 2 == 1) ours.push_back(measure(tracker, true, xvfb.display(), build));
  }
  auto column = [](const std::vector<Run>& runs, double Run::*field) {
    std::vector<double> values;
    for (const Run& r : runs) values.push_back(r.*field);
    return median(values);
  };
  const double startup = column(ours, &Run::startupMs), bareStartup = column(theirs, &Run::startupMs);
  const double memory = column(ours, &Run::residentMb), bareMemory = column(theirs, &Run::residentMb);
  std::printf("%s against bare_tracker, no camera, %d runs each under one Xvfb (medians)\n\n", program.c_str(),
              repetitions);
  std::printf("| %-36s | %10s | %10s | %6s |\n", "figure", "facetracker", "bare", "ratio");
  std::printf("|%s|%s|%s|%s|\n", std::string(38, '-').c_str(), std::string(13, '-').c_str(),
              std::string(12, '-').c_str(), std::string(8, '-').c_str());
  std::printf("| %-36s | %8.1f ms | %7.1f ms | %6.3f |\n", "start-up, exec to first datagram", startup, bareStartup,
              startup / bareStartup);
  std::printf("| %-36s | %8.1f MB | %7.1f MB | %6.3f |\n", "resident memory 5 s after exec", memory, bareMemory,
              memory / bareMemory);
  std::printf("| %-36s | %11zu | %10zu | %6.3f |\n", "shared objects mapped", ours.front().libraries,
              theirs.front().libraries,
              static_cast<double>(ours.front().libraries) / static_cast<double>(theirs.front().libraries));
  return 0;
}
