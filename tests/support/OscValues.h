#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace testsupport {

// An OSC datagram as plain values, as OscDecoder reads it.

// An argument of a type the programs send: int32, float32 or string.
using OscArgument = std::variant<int32_t, float, std::string>;

// A message: its address and its arguments in order.
struct OscMessage {
  std::string address;
  std::vector<OscArgument> arguments;

  // The type tags without the comma: "ifs".
  std::string typeTags() const;
  // The argument at `index` if there is one and it is a T (int32_t, float
  // or std::string).
  template <typename T>
  std::optional<T> argument(std::size_t index) const {
    if (index >= arguments.size()) return std::nullopt;
    const T* value = std::get_if<T>(&arguments[index]);
    return value ? std::optional<T>(*value) : std::nullopt;
  }
};

struct OscPacket;

// A bundle: its time tag and its elements, messages and bundles, in order.
struct OscBundle {
  uint64_t timeTag = 0;
  std::vector<OscPacket> elements;
};

// A whole datagram, or one element of a bundle: a message or a bundle.
struct OscPacket {
  std::variant<OscMessage, OscBundle> content;

  const OscMessage* message() const { return std::get_if<OscMessage>(&content); }
  const OscBundle* bundle() const { return std::get_if<OscBundle>(&content); }
  // Every message in order, a nested bundle's where the bundle stands.
  std::vector<OscMessage> messages() const;
};

bool operator==(const OscMessage& a, const OscMessage& b);
bool operator==(const OscBundle& a, const OscBundle& b);
bool operator==(const OscPacket& a, const OscPacket& b);
inline bool operator!=(const OscPacket& a, const OscPacket& b) { return !(a == b); }

// As one line, for failure messages and for tests to compare:
//   /mix ,ifs 1 2.5 "hi"
//   #bundle 1 [/a ,f 0; #bundle 1 []]
// Floats with 9 significant digits, which tell any two floats apart.
std::ostream& operator<<(std::ostream& out, const OscMessage& message);
std::ostream& operator<<(std::ostream& out, const OscBundle& bundle);
std::ostream& operator<<(std::ostream& out, const OscPacket& packet);
std::string text(const OscPacket& packet);

}  // namespace testsupport
