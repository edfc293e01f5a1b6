#include "PrivateNetwork.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool writeFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// Without root: a user namespace of our own brings the right to make a
// network namespace in it. Our own user and group map to themselves, so files
// and programs see the same ids as before.
bool unshareAsUser() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  return writeFile("/proc/self/setgroups", "deny") &&
         writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
         writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

// `ip link set lo up` or `down`, on a socket of the caller's.
bool setLoopbackFlag(int fd, bool up) {
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) return false;
  request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
  return ioctl(fd, SIOCSIFFLAGS, &request) == 0;
}

// When the loopback comes up without an address, the kernel gives it
// 127.0.0.1/8 (and its routes) again.
bool setLoopbackUp() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  const bool done = setLoopbackFlag(fd, true);
  close(fd);
  return done;
}

// The loopback down and without its address, so that nothing routes to
// 127.0.0.1 (a loopback that is only down keeps its local routes). Setting
// the address 0.0.0.0 removes it, as `ifconfig lo 0.0.0.0` does.
bool takeLoopbackAway() {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  bool done = setLoopbackFlag(fd, false);
  if (done) {
    ifreq address{};
    std::strncpy(address.ifr_name, "lo", IFNAMSIZ - 1);
    auto* inet = reinterpret_cast<sockaddr_in*>(&address.ifr_addr);
    inet->sin_family = AF_INET;
    inet->sin_addr.s_addr = htonl(INADDR_ANY);
    done = ioctl(fd, SIOCSIFADDR, &address) == 0;
  }
  close(fd);
  return done;
}

const char* const kMarker = "FACETRACKER_PRIVATE_NETWORK";

}  // namespace

bool enterPrivateNetwork() {
  // Only this process's own success counts, never a marker it inherited.
  unsetenv(kMarker);
  if (unshare(CLONE_NEWNET) != 0 && !unshareAsUser()) return false;
  // A new namespace has its loopback down.
  if (!setLoopbackUp()) return false;
  setenv(kMarker, "1", 1);
  return true;
}

bool inPrivateNetwork() {
  const char* marker = std::getenv(kMarker);
  return marker && std::strcmp(marker, "1") == 0;
}

LoopbackDown::LoopbackDown() : down_(inPrivateNetwork() && takeLoopbackAway()) {}

LoopbackDown::~LoopbackDown() {
  if (inPrivateNetwork()) setLoopbackUp();
}

}  // namespace testsupport
