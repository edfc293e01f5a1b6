// Preloaded (LD_PRELOAD) into one process, makes the nodes described by
// EMULATED_V4L2 (see EmulatedCameraSettings.h) appear as /dev/video0,
// /dev/video1, ... to it: opening, ioctl, mmap and close on them are answered
// by EmulatedHandle, and listing /dev shows them in place of the machine's own
// video nodes. Everything else passes through to the C library. Without
// EMULATED_V4L2 in the environment the library changes nothing.
//
// Both ways in are answered: the C library's open, ioctl, mmap and close
// (the kit's device listing), and syscall() with those numbers, which is
// how libv4l2 and its plugins reach a device.
//
// A capture node can also be opened by its /dev/v4l/by-id link (see
// byIdName), which leads to it while it is plugged in; the link is not listed.
//
// The /dev listing handed out by opendir supports readdir and closedir only
// (not dirfd, telldir, seekdir or rewinddir). stat and access on the nodes
// are not emulated: neither the kit nor libv4l2 needs them (libv4l2 asks
// fstat whether a file is a character device, and a camera's file here is
// not, so it looks up no quirks of real USB cameras).
//
// The settings are read when /dev/videoN is opened or /dev listed; a process
// that changes EMULATED_V4L2 while none of the nodes is open gets a new set of
// freshly plugged-in cameras.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <string>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

#include "EmulatedCamera.h"

using testsupport::EmulatedEventLog;
using testsupport::EmulatedHandle;
using testsupport::EmulatedNode;

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// "/dev/videoN": N, else -1.
long videoNodeNumber(const char* path) {
  if (!path || std::strncmp(path, "/dev/video", 10) != 0 || path[10] == '\0') return -1;
  long n = 0;
  for (const char* p = path + 10; *p; ++p) {
    if (*p < '0' || *p > '9' || n > 1000) return -1;
    n = n * 10 + (*p - '0');
  }
  return n;
}

constexpr const char* kByIdFolder = "/dev/v4l/by-id/";

bool isDevFolder(const char* path) { return path && (std::strcmp(path, "/dev") == 0 || std::strcmp(path, "/dev/") == 0); }

// A listing of /dev with the emulated nodes in place of the machine's.
struct FakeDirectory {
  std::vector<dirent64> entries;
  size_t next = 0;
};

// The emulated machine: its nodes, the open handles by file descriptor and
// the /dev listings handed out. Made on first use and never destroyed, so
// that a thread still calling in while the process exits finds it intact.
class Cameras {
 public:
  static Cameras& instance() {
    static Cameras* const cameras = new Cameras;
    return *cameras;
  }

  std::recursive_mutex mutex;

  // Whether emulation is on; rereads the settings first when they changed
  // and nothing is open.
  bool refresh() {
    const char* text = std::getenv("EMULATED_V4L2");
    if (!text) return false;
    const char* logPath = std::getenv("EMULATED_V4L2_LOG");
    const std::string key = std::string(text) + '\n' + (logPath ? logPath : "");
    if (!configured_ || (key != settingsKey_ && handles_.empty())) {
      settingsKey_ = key;
      settingsText_ = text;
      configured_ = true;
      nodes_.clear();
      log_ = std::make_unique<EmulatedEventLog>(logPath ? logPath : "");
      std::string error;
      const auto settings = testsupport::parseEmulatedNodes(settingsText_, error);
      if (!settings) {
        log_->line("settings " + error);
        return true;
      }
      for (size_t i = 0; i < settings->size(); ++i) {
        nodes_.push_back(std::make_unique<EmulatedNode>("/dev/video" + std::to_string(i), (*settings)[i], *log_));
      }
    }
    return true;
  }

  // The node a /dev/v4l/by-id link name leads to while its camera is
  // plugged in, else -1.
  long byIdNumber(const std::string& name) {
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (testsupport::byIdName(nodes_[i]->settings()) == name && nodes_[i]->present()) return static_cast<long>(i);
    }
    return -1;
  }

  EmulatedNode* node(long number) {
    if (number < 0 || static_cast<size_t>(number) >= nodes_.size() || !nodes_[number]->present()) return nullptr;
    return nodes_[number].get();
  }
  const EmulatedEventLog& log() const { return *log_; }

  EmulatedHandle* handle(int fd) {
    const auto it = handles_.find(fd);
    return it == handles_.end() ? nullptr : it->second.get();
  }
  void add(int fd, EmulatedNode& node) { handles_[fd] = std::make_unique<EmulatedHandle>(node, fd); }
  bool remove(int fd) { return handles_.erase(fd) > 0; }

  DIR* listDev(DIR* (*realOpen)(const char*), dirent64* (*realRead)(DIR*), int (*realClose)(DIR*)) {
    auto listing = std::make_unique<FakeDirectory>();
    if (DIR* dev = realOpen("/dev")) {
      while (const dirent64* entry = realRead(dev)) {
        const std::string path = std::string("/dev/") + entry->d_name;
        if (videoNodeNumber(path.c_str()) < 0) listing->entries.push_back(*entry);
      }
      realClose(dev);
    }
    for (size_t i = 0; i < nodes_.size(); ++i) {
      if (!nodes_[i]->present()) continue;
      dirent64 entry{};
      entry.d_ino = 1000000 + i;
      entry.d_type = DT_CHR;
      entry.d_reclen = sizeof entry;
      std::snprintf(entry.d_name, sizeof entry.d_name, "video%zu", i);
      listing->entries.push_back(entry);
    }
    auto* dir = reinterpret_cast<DIR*>(listing.get());
    listings_[dir] = std::move(listing);
    return dir;
  }
  FakeDirectory* listing(DIR* dir) {
    const auto it = listings_.find(dir);
    return it == listings_.end() ? nullptr : it->second.get();
  }
  void closeListing(DIR* dir) { listings_.erase(dir); }

 private:
  Cameras() = default;

  bool configured_ = false;
  std::string settingsKey_;  // settings and log path
  std::string settingsText_;
  std::unique_ptr<EmulatedEventLog> log_;
  std::vector<std::unique_ptr<EmulatedNode>> nodes_;
  std::map<int, std::unique_ptr<EmulatedHandle>> handles_;
  std::map<DIR*, std::unique_ptr<FakeDirectory>> listings_;
};

// Opens an emulated node: its handle's descriptor, or -1 with errno set.
int openNode(long number, int flags) {
  Cameras& cameras = Cameras::instance();
  const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
  const std::string path = "/dev/video" + std::to_string(number);
  EmulatedNode* node = cameras.node(number);
  if (!node) {
    errno = ENOENT;
    return -1;
  }
  if (node->settings().busy == testsupport::EmulatedNodeSettings::Busy::atOpen) {
    cameras.log().line("refused " + path + " EBUSY");
    errno = EBUSY;
    return -1;
  }
  const int fd = timerfd_create(CLOCK_MONOTONIC, ((flags & O_NONBLOCK) ? TFD_NONBLOCK : 0) |
                                                    ((flags & O_CLOEXEC) ? TFD_CLOEXEC : 0));
  if (fd < 0) return -1;
  cameras.add(fd, *node);
  cameras.log().line("open " + path);
  return fd;
}

// Whether `path` is one of ours; when it is, `result` is set to the open's result.
bool openEmulated(const char* path, int flags, int& result) {
  const bool byId = path && std::strncmp(path, kByIdFolder, std::strlen(kByIdFolder)) == 0;
  long number = videoNodeNumber(path);
  if (number < 0 && !byId) return false;
  {
    Cameras& cameras = Cameras::instance();
    const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
    if (!cameras.refresh()) return false;
    if (byId) number = cameras.byIdNumber(path + std::strlen(kByIdFolder));
  }
  if (number < 0) {
    errno = ENOENT;  // no such link: that camera is not plugged in
    result = -1;
    return true;
  }
  result = openNode(number, flags);
  return true;
}

int modeOf(int flags, va_list args) { return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, int) : 0; }

// Whether `fd` is one of ours; when it is, closes it.
bool closeEmulated(int fd) {
  Cameras& cameras = Cameras::instance();
  const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
  // The handle closes its own descriptor.
  return cameras.remove(fd);
}

// Whether `fd` is one of ours; when it is, `result` is the ioctl's result
// (0, or -1 with errno set).
bool ioctlEmulated(int fd, unsigned long request, void* argument, int& result) {
  Cameras& cameras = Cameras::instance();
  uint32_t slowMillis = 0;
  {
    const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
    EmulatedHandle* handle = cameras.handle(fd);
    if (!handle) return false;
    slowMillis = handle->node().settings().slowMillis;
  }
  const bool blocking = !(fcntl(fd, F_GETFL) & O_NONBLOCK);
  if (slowMillis > 0) usleep(slowMillis * 1000);
  for (;;) {
    int error = 0;
    {
      const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
      EmulatedHandle* handle = cameras.handle(fd);
      error = handle ? handle->ioctl(request, argument) : EBADF;
      if (std::getenv("EMULATED_V4L2_TRACE")) {
        std::fprintf(stderr, "emulated_v4l2: ioctl %d VIDIOC #%lu: %s\n", fd, request & 0xff,
                     error ? std::strerror(error) : "ok");
      }
    }
    // A blocking file waits for the frame, on the descriptor that says when.
    if (error == EAGAIN && blocking && request == VIDIOC_DQBUF) {
      pollfd ready{fd, POLLIN, 0};
      poll(&ready, 1, 1000);
      continue;
    }
    result = error == 0 ? 0 : -1;
    if (error) errno = error;
    return true;
  }
}

// Whether `fd` is one of ours; when it is, `mapped` is the mapping (or
// MAP_FAILED with errno set).
bool mmapEmulated(void* address, size_t length, int protection, int flags, int fd, off_t offset, void*& mapped) {
  Cameras& cameras = Cameras::instance();
  const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
  EmulatedHandle* handle = cameras.handle(fd);
  if (!handle) return false;
  int error = 0;
  mapped = handle->mmap(address, length, protection, flags, offset, error);
  if (mapped == MAP_FAILED) errno = error;
  return true;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  int fd = -1;
  if (openEmulated(path, flags, fd)) return fd;
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  int fd = -1;
  if (openEmulated(path, flags, fd)) return fd;
  static const auto real = next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  int fd = -1;
  if (openEmulated(path, flags, fd)) return fd;
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return real(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  int fd = -1;
  if (openEmulated(path, flags, fd)) return fd;
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
  return real(dirfd, path, flags, mode);
}

// What open() becomes in code built with _FORTIFY_SOURCE.
int __open_2(const char* path, int flags) {
  int fd = -1;
  if (openEmulated(path, flags, fd)) return fd;
  static const auto real = next<int (*)(const char*, int)>("__open_2");
  return real(path, flags);
}

int __open64_2(const char* path, int flags) {
  int fd = -1;
  if (openEmulated(path, flags, fd)) return fd;
  static const auto real = next<int (*)(const char*, int)>("__open64_2");
  return real(path, flags);
}

int close(int fd) {
  if (closeEmulated(fd)) return 0;
  static const auto real = next<int (*)(int)>("close");
  return real(fd);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* const argument = va_arg(args, void*);
  va_end(args);
  int result = 0;
  if (ioctlEmulated(fd, request, argument, result)) return result;
  static const auto real = next<int (*)(int, unsigned long, ...)>("ioctl");
  return real(fd, request, argument);
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  void* mapped = nullptr;
  if (mmapEmulated(address, length, protection, flags, fd, offset, mapped)) return mapped;
  static const auto real = next<void* (*)(void*, size_t, int, int, int, off_t)>("mmap");
  return real(address, length, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) {
  return mmap(address, length, protection, flags, fd, offset);
}

long syscall(long number, ...) {
  // Every system call takes at most six word-sized arguments; the kernel
  // ignores those it does not use.
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& word : a) word = va_arg(args, long);
  va_end(args);
  int fd = -1;
  switch (number) {
    case SYS_open:
      if (openEmulated(reinterpret_cast<const char*>(a[0]), static_cast<int>(a[1]), fd)) return fd;
      break;
    case SYS_openat:
      if (openEmulated(reinterpret_cast<const char*>(a[1]), static_cast<int>(a[2]), fd)) return fd;
      break;
    case SYS_close:
      if (closeEmulated(static_cast<int>(a[0]))) return 0;
      break;
    case SYS_ioctl: {
      int result = 0;
      if (ioctlEmulated(static_cast<int>(a[0]), static_cast<unsigned long>(a[1]), reinterpret_cast<void*>(a[2]),
                        result)) {
        return result;
      }
      break;
    }
    case SYS_mmap: {
      void* mapped = nullptr;
      if (mmapEmulated(reinterpret_cast<void*>(a[0]), static_cast<size_t>(a[1]), static_cast<int>(a[2]),
                       static_cast<int>(a[3]), static_cast<int>(a[4]), static_cast<off_t>(a[5]), mapped)) {
        return reinterpret_cast<long>(mapped);
      }
      break;
    }
  }
  static const auto real = next<long (*)(long, ...)>("syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

DIR* opendir(const char* path) {
  static const auto real = next<DIR* (*)(const char*)>("opendir");
  if (isDevFolder(path)) {
    Cameras& cameras = Cameras::instance();
    const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
    if (cameras.refresh()) {
      static const auto realRead = next<dirent64* (*)(DIR*)>("readdir64");
      static const auto realClose = next<int (*)(DIR*)>("closedir");
      return cameras.listDev(real, realRead, realClose);
    }
  }
  return real(path);
}

dirent64* readdir64(DIR* dir) {
  {
    Cameras& cameras = Cameras::instance();
    const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
    if (FakeDirectory* listing = cameras.listing(dir)) {
      return listing->next < listing->entries.size() ? &listing->entries[listing->next++] : nullptr;
    }
  }
  static const auto real = next<dirent64* (*)(DIR*)>("readdir64");
  return real(dir);
}

// On 64-bit Linux a dirent is a dirent64.
dirent* readdir(DIR* dir) { return reinterpret_cast<dirent*>(readdir64(dir)); }

int closedir(DIR* dir) {
  {
    Cameras& cameras = Cameras::instance();
    const std::lock_guard<std::recursive_mutex> lock(cameras.mutex);
    if (cameras.listing(dir)) {
      cameras.closeListing(dir);
      return 0;
    }
  }
  static const auto real = next<int (*)(DIR*)>("closedir");
  return real(dir);
}

}  // extern "C"

// Lets a process tell that the cameras are emulated (EmulatedCameras.h).
extern "C" int emulated_v4l2_loaded(void) { return 1; }
