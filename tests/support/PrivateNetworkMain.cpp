// main() for test programs that receive the face report on 127.0.0.1: the
// whole test process, and every program it starts, runs in a network of its
// own, so that nothing else on the machine can send to or take its ports.
#include <gtest/gtest.h>

#include <cstdio>

#include "PrivateNetwork.h"

int main(int argc, char** argv) {
  if (!testsupport::enterPrivateNetwork()) {
    std::fprintf(stderr, "note: no private network (needs root or user namespaces); sharing the machine's loopback\n");
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
