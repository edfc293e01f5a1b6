#pragma once

#include <cstdint>
#include <initializer_list>

#include "Bytes.h"

// Byte strings for the OSC tests, written out by hand in the tests; these
// helpers only frame them (testsupport::hex prints them readably).
namespace osctest {

inline testsupport::Bytes bigEndian32(uint32_t value) {
  return testsupport::Bytes{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                            static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A bundle with time tag 1 holding the elements, each behind its size field.
inline testsupport::Bytes bundleOf(std::initializer_list<testsupport::Bytes> elements) {
  testsupport::Bytes bundle("#bundle\0\0\0\0\0\0\0\0\1", 16);
  for (const testsupport::Bytes& element : elements) {
    bundle += bigEndian32(static_cast<uint32_t>(element.size()));
    bundle += element;
  }
  return bundle;
}

}  // namespace osctest
