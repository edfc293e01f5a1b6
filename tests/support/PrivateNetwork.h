#pragma once

namespace testsupport {

// Moves this process into a network namespace of its own with only the
// loopback interface, up. Every process it starts afterwards shares it, so a
// program under test and the test's receivers meet on 127.0.0.1 where no other
// program on the machine can send to their ports or take them.
//
// Call before any thread starts (a namespace belongs to the calling thread).
// Needs root (CAP_SYS_ADMIN), or else a system that lets users make user
// namespaces (Debian's default), in which the process then stays with its own
// user id but without root's rights in its children. Returns false, leaving
// the network as it was, when both are refused.
// On success it also puts FACETRACKER_PRIVATE_NETWORK=1 into the environment.
bool enterPrivateNetwork();

// Whether this process runs in a network of its own (see above).
bool inPrivateNetwork();

// Takes the loopback interface down, and its address away, for the object's
// lifetime: programs started meanwhile find no network at all (nothing
// routes to 127.0.0.1), while X connections (local sockets) still work. Only in a network of the process's own, since it would
// otherwise cut the machine's loopback; isDown() tells whether it did.
class LoopbackDown {
 public:
  LoopbackDown();
  ~LoopbackDown();
  LoopbackDown(const LoopbackDown&) = delete;
  LoopbackDown& operator=(const LoopbackDown&) = delete;

  bool isDown() const { return down_; }

 private:
  bool down_;
};

}  // namespace testsupport
