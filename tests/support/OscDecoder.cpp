#include "OscDecoder.h"

#include <osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// An argument oscpack reads but the tests do not.
class UnreadArgument : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

OscArgument argumentOf(const osc::ReceivedMessageArgument& argument) {
  if (argument.IsInt32()) return argument.AsInt32Unchecked();
  if (argument.IsFloat()) return argument.AsFloatUnchecked();
  if (argument.IsString()) return std::string(argument.AsStringUnchecked());
  throw UnreadArgument(std::string("an argument of type '") + argument.TypeTag() +
                       "', which these tests do not read");
}

OscMessage messageOf(const osc::ReceivedMessage& received) {
  OscMessage message{received.AddressPattern(), {}};
  for (auto argument = received.ArgumentsBegin(); argument != received.ArgumentsEnd(); ++argument) {
    message.arguments.push_back(argumentOf(*argument));
  }
  return message;
}

uint32_t bigEndian32(const char* bytes) {
  const auto byte = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// oscpack takes an element's size as a signed number and walks on by it: a
// size of 2^31 or more would send it back through memory, and -4 in circles
// for ever. So the sizes are checked here first, each a whole number of
// words within what is left of the bundle; oscpack checks the rest as it
// reads. `size` is a whole number of words already, so every size field is
// there whole.
void checkElementSizes(const char* bundle, std::size_t size) {
  constexpr std::size_t kHeader = 16;  // "#bundle\0" and the time tag
  // oscpack refuses a bad header itself, before it looks at any element.
  if (size < kHeader || std::memcmp(bundle, "#bundle", 8) != 0) return;
  for (std::size_t at = kHeader; at < size;) {
    const uint32_t elementSize = bigEndian32(bundle + at);
    at += 4;
    if (elementSize % 4 != 0) throw osc::MalformedBundleException("bundle element size must be multiple of four");
    if (elementSize > size - at) throw osc::MalformedBundleException("packet too short for bundle element");
    at += elementSize;
  }
}

// A bundle's bytes, its nested bundles' too: oscpack checks each element's
// contents when it reads that element.
OscBundle bundleOf(const char* contents, std::size_t size) {
  const osc::ReceivedPacket packet(contents, size);  // a whole number of words, or it throws
  checkElementSizes(contents, size);
  const osc::ReceivedBundle received(packet);
  OscBundle bundle{received.TimeTag(), {}};
  for (auto element = received.ElementsBegin(); element != received.ElementsEnd(); ++element) {
    if (element->IsBundle()) {
      bundle.elements.push_back({bundleOf(element->Contents(), static_cast<std::size_t>(element->Size()))});
    } else {
      bundle.elements.push_back({messageOf(osc::ReceivedMessage(*element))});
    }
  }
  return bundle;
}

}  // namespace

OscDecoding decodeOsc(const Bytes& datagram) {
  try {
    const osc::ReceivedPacket received(datagram.data(), datagram.size());
    if (received.IsBundle()) return {OscPacket{bundleOf(datagram.data(), datagram.size())}, ""};
    return {OscPacket{messageOf(osc::ReceivedMessage(received))}, ""};
  } catch (const osc::Exception& e) {
    return {std::nullopt, e.what()};
  } catch (const UnreadArgument& e) {
    return {std::nullopt, e.what()};
  }
}

}  // namespace testsupport
