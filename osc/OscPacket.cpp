#include "OscPacket.h"

#include <osc/OscOutboundPacketStream.h>

#include <algorithm>
#include <string_view>

namespace {

// OSC time tag 1 means "immediately".
constexpr osc::uint64 kImmediately = 1;

void appendMessage(osc::OutboundPacketStream& packet, const ofxOscMessage& message) {
  packet << osc::BeginMessage(message.address().c_str());
  for (int32_t i = 0; i < message.getArgCount(); ++i) {
    switch (message.getArgType(i)) {
      case OFXOSC_TYPE_INT32:
        packet << static_cast<osc::int32>(message.getArgAsInt32(i));
        break;
      case OFXOSC_TYPE_FLOAT:
        packet << message.getArgAsFloat(i);
        break;
      case OFXOSC_TYPE_STRING:
        // In place: a NUL follows the bytes, and the wire ends the string at
        // the first NUL.
        packet << message.stringArg(i).data();
        break;
      default:
        break;
    }
  }
  packet << osc::EndMessage;
}

// A bundle lists its nested bundles first, then its messages, whatever order
// they were added to the group in.
void appendGroup(osc::OutboundPacketStream& packet, const ofxOscGroup& group) {
  packet << osc::BeginBundle(kImmediately);
  for (int32_t i = 0; i < group.getGroupCount(); ++i) appendGroup(packet, group.getGroupAt(i));
  for (int32_t i = 0; i < group.getMessageCount(); ++i) appendMessage(packet, group.getMessageAt(i));
  packet << osc::EndBundle;
}

// Text and its NUL, padded to a multiple of four bytes, as OSC writes it.
std::size_t paddedText(std::size_t length) { return (length + 1 + 3) / 4 * 4; }

// Up to its first NUL, as the wire ends it.
std::size_t textLength(std::string_view text) { return std::min(text.find('\0'), text.size()); }

}  // namespace

std::size_t bundleElementSize(const ofxOscMessage& message) {
  std::size_t tags = 1;  // the comma
  std::size_t arguments = 0;
  for (int32_t i = 0; i < message.getArgCount(); ++i) {
    switch (message.getArgType(i)) {
      case OFXOSC_TYPE_INT32:
      case OFXOSC_TYPE_FLOAT:
        ++tags;
        arguments += 4;
        break;
      case OFXOSC_TYPE_STRING:
        ++tags;
        arguments += paddedText(textLength(message.stringArg(i)));
        break;
      default:
        break;
    }
  }
  return 4 + paddedText(textLength(message.address())) + paddedText(tags) + arguments;
}

std::size_t writeMessagePacket(const ofxOscMessage& message, char* buffer, std::size_t capacity) {
  osc::OutboundPacketStream packet(buffer, capacity);
  packet << osc::BeginBundle(kImmediately);
  appendMessage(packet, message);
  packet << osc::EndBundle;
  return packet.Size();
}

std::size_t writeBundlePacket(const ofxOscGroup& group, char* buffer, std::size_t capacity) {
  osc::OutboundPacketStream packet(buffer, capacity);
  appendGroup(packet, group);
  return packet.Size();
}
