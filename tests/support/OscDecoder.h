#pragma once

#include <optional>
#include <string>

#include "Bytes.h"
#include "OscValues.h"

namespace testsupport {

// A datagram read with oscpack's own packet reader, or why it cannot be
// read: a malformed datagram (sizes that run past its end, an unterminated
// address, unknown type tags...) or an argument of a type the programs never
// send (anything but int32, float32 and string) comes back as `error`,
// never as an exception. As in oscpack, a packet that starts with '#' is a
// bundle: a message whose address starts with one reads as a bad bundle.
struct OscDecoding {
  std::optional<OscPacket> packet;
  std::string error;  // empty when `packet` holds the datagram

  explicit operator bool() const { return packet.has_value(); }
};

OscDecoding decodeOsc(const Bytes& datagram);

}  // namespace testsupport
