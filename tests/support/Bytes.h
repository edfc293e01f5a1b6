#pragma once

#include <cstdio>
#include <string>

namespace testsupport {

// A datagram, or any run of bytes a test receives or writes out by hand.
// A std::string rather than a vector of bytes: a literal with NULs in it
// reads as the bytes go on the wire ("/face/x\0" ",f\0\0"s), pieces join
// with +, and gtest prints a mismatch with escapes; hex() below shows one
// byte by byte.
using Bytes = std::string;

// "23 62 75 ..." so that a mismatch shows where it is.
inline std::string hex(const Bytes& bytes) {
  std::string text;
  char cell[4];
  for (const unsigned char c : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", c);
    text += cell;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace testsupport
