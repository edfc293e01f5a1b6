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
bool enterPrivateNetwork();

}  // namespace testsupport
