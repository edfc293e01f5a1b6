#include "ofxOscSender.h"

#include <arpa/inet.h>
#include <ip/IpEndpointName.h>
#include <osc/OscOutboundPacketStream.h>
#include <stdexcept>
#include <string>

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
        packet << message.getArgAsString(i).c_str();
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

}  // namespace

ofxOscSender::ofxOscSender() = default;

ofxOscSender::~ofxOscSender() = default;

ofxOscSender::ofxOscSender(ofxOscSender&& other) noexcept = default;

ofxOscSender& ofxOscSender::operator=(ofxOscSender&& other) noexcept = default;

void ofxOscSender::openTarget(const std::string& hostName, int32_t port, Broadcast broadcast) {
  closeTarget();
  // oscpack would silently wrap a port outside 16 bits (70000 becomes 4464)
  // and happily "send" to port 0; neither reaches the intended listener.
  if (port < 1 || port > 65535) {
    throw std::invalid_argument("ofxOscSender::openTarget: port " + std::to_string(port) +
                                " is not a UDP port (1-65535)");
  }
  // oscpack's lookup (gethostbyname, 0.0.0.0 when the name does not resolve).
  // Its address is used as it is: oscpack's own sockets would turn
  // 255.255.255.255 into 0.0.0.0, which is this host, not a broadcast.
  const IpEndpointName endpoint(hostName.c_str(), port);
  socket_ = std::make_unique<UdpSendSocket>(htonl(static_cast<uint32_t>(endpoint.address)),
                                            static_cast<uint16_t>(port), broadcast);
}

void ofxOscSender::closeTarget() { socket_.reset(); }

bool ofxOscSender::isOpen() const { return socket_ != nullptr; }

void ofxOscSender::transmitMessage(const ofxOscMessage& message) {
  if (!socket_) return;
  char buffer[kMessagePacketBytes];
  osc::OutboundPacketStream packet(buffer, sizeof buffer);
  packet << osc::BeginBundle(kImmediately);
  appendMessage(packet, message);
  packet << osc::EndBundle;
  socket_->send(packet.Data(), packet.Size());
}

void ofxOscSender::transmitBundle(const ofxOscGroup& group) {
  if (!socket_) return;
  char buffer[kBundlePacketBytes];
  osc::OutboundPacketStream packet(buffer, sizeof buffer);
  appendGroup(packet, group);
  socket_->send(packet.Data(), packet.Size());
}
