#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// Byte strings for the OSC tests, written out by hand in the tests; these
// helpers only frame them and print them readably.
namespace osctest {

// A binary-safe byte string: std::string, so tests can write "/abc\0\0\0\0"s.
using Bytes = std::string;

inline Bytes fromVector(const std::vector<uint8_t>& data) { return Bytes(data.begin(), data.end()); }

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

inline Bytes bigEndian32(uint32_t value) {
  return Bytes{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
               static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A bundle with time tag 1 holding the elements, each behind its size field.
inline Bytes bundleOf(std::initializer_list<Bytes> elements) {
  Bytes bundle("#bundle\0\0\0\0\0\0\0\0\1", 16);
  for (const Bytes& element : elements) {
    bundle += bigEndian32(static_cast<uint32_t>(element.size()));
    bundle += element;
  }
  return bundle;
}

}  // namespace osctest
