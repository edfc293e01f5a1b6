#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

// A child process started from a program path and its arguments, with
// standard input from /dev/null and standard output and error captured to
// files that can be read at any time. Killed (SIGKILL) if still running when
// the object goes.
class Process {
 public:
  struct Options {
    Options(std::vector<std::string> environment = {}, std::string directory = {})
        : extraEnvironment(std::move(environment)), workingDirectory(std::move(directory)) {}

    std::vector<std::string> extraEnvironment;  // "NAME=value" entries added to ours
    std::string workingDirectory;                // empty: ours
    // Standard descriptors (1, 2) the program starts with closed, as cron
    // or a service manager may start it.
    std::vector<int> closedDescriptors;
    // Standard output goes to this file instead of being captured
    // ("/dev/full": a full disk).
    std::string standardOutputFile;
    // Standard output is a pipe whose reader has already gone (a `| head`
    // that ended): every write to it fails.
    bool standardOutputToClosedPipe = false;
    // The most address space the program may take, in bytes, as `ulimit -v`
    // sets it; 0: no limit.
    unsigned long long addressSpaceLimit = 0;
    // SIGINT and SIGTERM are blocked when the program starts, so that one
    // sent before it could answer it waits for it.
    bool stopSignalsHeld = false;
  };

  explicit Process(const std::vector<std::string>& argv);
  Process(const std::vector<std::string>& argv, const Options& options);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // The exit status once the process has ended: its exit code, or 128 + the
  // signal that ended it. Empty if it is still running after the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  bool isRunning();
  void signal(int sig);
  // Whether the program catches `sig` now (it has installed its handler),
  // as /proc says.
  bool catches(int sig) const;

  std::string standardOutput() const;
  std::string standardError() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string outPath_;
  std::string errPath_;
};

// Runs a command to its end (or kills it after the timeout) and returns its
// exit status; its output is discarded.
int runCommand(const std::vector<std::string>& argv, const Process::Options& options,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The folder of the running test executable: the build folder's layout puts
// the programs and data/ relative to it.
std::string executableDirectory();

// Polls a condition every `every` (10 ms unless told otherwise: a costly
// condition may be asked less often) until it holds or the timeout passes.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(every);
    struct timespec ts {
      static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(every - seconds).count())
    };
    nanosleep(&ts, nullptr);
  }
  return true;
}

}  // namespace testsupport
