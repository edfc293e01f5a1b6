/*
 * Runs a program under test as a forked child, with standard input from /dev/null and standard
 * output and error captured in temporary files, and lets the test poll, signal and read it. The
 * constructor does all the setup and starts the child. isRunning reaps with WNOHANG and caches the
 * exit status; waitForExit, signal and the destructor go through it, so a reaped pid is never
 * signalled. The destructor kills a child still running and removes both files.
 */
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <stdexcept>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

// mkstemp fills in the XXXXXX and creates the file; it is closed again so the child can open it
// without O_CREAT.
std::string makeTempFile(const char* tag) {
  std::string pattern = std::string("/tmp/facetracker-test-") + tag + "-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return pattern;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A signal death becomes 128 + its number, as shells report it: SIGKILL (9) gives 137. Any other
// state gives -1.
int decodeStatus(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv) : Process(argv, Options{}) {}

Process::Process(const std::vector<std::string>& argv, const Options& options)
    : outPath_(makeTempFile("out")), errPath_(makeTempFile("err")) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& extra : options.extraEnvironment) {
    // The name keeps its '=', so "PATH=/x" replaces PATH but not a variable that merely starts
    // with "PATH".
    const auto name = extra.substr(0, extra.find('=') + 1);
    for (auto it = env.begin(); it != env.end();) {
      it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
    }
    env.push_back(extra);
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  // envp points into env's strings, which stay alive until execve copies them.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Blocked before the fork, so that the child never runs a moment without:
  // a signal sent as soon as fork returns waits for the program.
  sigset_t held, previous;
  sigemptyset(&held);
  if (options.stopSignalsHeld) {
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
  }
  int closedPipe[2] = {-1, -1};
  // The pipe's read end is closed at once, so every write the child makes to standard output finds
  // no reader.
  if (options.standardOutputToClosedPipe) {
    if (pipe2(closedPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    ::close(closedPipe[0]);  // no reader, ever
  }
  pthread_sigmask(SIG_BLOCK, &held, &previous);
  pid_ = fork();
  if (pid_ != 0) {
    // Only the parent restores its mask; the child keeps the held signals blocked, and a blocked
    // mask stays in force across execve.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (closedPipe[1] >= 0) ::close(closedPipe[1]);
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // No program under test outlives a test that crashed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int in = ::open("/dev/null", O_RDONLY);
    const std::string& outFile = options.standardOutputFile.empty() ? outPath_ : options.standardOutputFile;
    // Opened without O_CREAT, so a standardOutputFile must already exist.
    const int out = closedPipe[1] >= 0 ? closedPipe[1] : ::open(outFile.c_str(), O_WRONLY | O_TRUNC);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_TRUNC);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The originals are closed once duplicated, except any that already were 0, 1 or 2.
    for (const int fd : {in, out, err}) {
      if (fd > 2) close(fd);
    }
    for (const int fd : options.closedDescriptors) close(fd);
    if (options.addressSpaceLimit != 0) {
      const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
      // Exit codes 125, 126 and 127 tell apart a failed limit, a failed chdir and a failed exec.
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    // execve takes args[0] as a path as it stands; only if that fails does execvpe search PATH for
    // it.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
}

Process::~Process() {
  if (isRunning()) {
    ::kill(pid_, SIGKILL);
    // A SIGKILLed child is given up to 5 seconds to be reaped.
    waitForExit(std::chrono::seconds(5));
  }
  unlink(outPath_.c_str());
  unlink(errPath_.c_str());
}

bool Process::catches(int sig) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    // SigCgt is a hex mask with bit sig - 1 for signal sig: SIGTERM (15) is bit 14.
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (sig - 1)) & 1u;
  }
  return false;
}

std::optional<int> Process::waitForExit(std::chrono::milliseconds timeout) {
  // On a timeout status_ is still empty, so nothing comes back.
  eventually([this] { return !isRunning(); }, timeout);
  return status_;
}

bool Process::isRunning() {
  if (status_) return false;
  int raw = 0;
  // 0 means still running; an error leaves status_ empty too.
  const pid_t r = waitpid(pid_, &raw, WNOHANG);
  if (r == pid_) status_ = decodeStatus(raw);
  return !status_;
}

void Process::signal(int sig) {
  if (isRunning()) ::kill(pid_, sig);
}

std::string Process::standardOutput() const { return readFile(outPath_); }
std::string Process::standardError() const { return readFile(errPath_); }

int runCommand(const std::vector<std::string>& argv, const Process::Options& options,
               std::chrono::milliseconds timeout) {
  Process process(argv, options);
  const auto status = process.waitForExit(timeout);
  // -1 when the program did not end in time; the Process destructor then kills it.
  return status ? *status : -1;
}

std::string executableDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // Without a readable /proc/self/exe, the current directory stands in.
  if (n <= 0) return ".";
  std::string text(path, static_cast<size_t>(n));
  return text.substr(0, text.rfind('/'));
}

}  // namespace testsupport
