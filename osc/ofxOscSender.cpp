#include "ofxOscSender.h"

#include <arpa/inet.h>
#include <ip/IpEndpointName.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "OscPacket.h"

ofxOscSender::ofxOscSender() = default;

ofxOscSender::~ofxOscSender() = default;

ofxOscSender::ofxOscSender(ofxOscSender&& other) noexcept = default;

ofxOscSender& ofxOscSender::operator=(ofxOscSender&& other) noexcept = default;

namespace {

bool isUdpPort(int32_t port) { return port >= 1 && port <= 65535; }

std::string notAPort(int32_t port) { return "port " + std::to_string(port) + " is not a UDP port (1-65535)"; }

}  // namespace

void ofxOscSender::openTarget(const std::string& hostName, int32_t port, Broadcast broadcast) {
  // A port outside 16 bits is the caller's mistake; a socket that cannot be
  // made or connected is the system's answer, raised as the sender always
  // has, its text ending in a line feed.
  if (!isUdpPort(port)) {
    closeTarget();
    throw std::invalid_argument("ofxOscSender::openTarget: " + notAPort(port));
  }
  const ofFailure failure = tryOpenTarget(hostName, port, broadcast);
  if (failure) throw std::runtime_error(failure.why() + "\n");
}

ofFailure ofxOscSender::tryOpenTarget(const std::string& hostName, int32_t port, Broadcast broadcast) {
  closeTarget();
  // oscpack would silently wrap a port outside 16 bits (70000 becomes 4464)
  // and happily "send" to port 0; neither reaches the intended listener.
  if (!isUdpPort(port)) return ofFailure(notAPort(port));
  // oscpack's lookup (gethostbyname, 0.0.0.0 when the name does not resolve).
  // Its address is used as it is: oscpack's own sockets would turn
  // 255.255.255.255 into 0.0.0.0, which is this host, not a broadcast.
  const IpEndpointName endpoint(hostName.c_str(), port);
  UdpSendSocket::Opened opened = UdpSendSocket::open(htonl(static_cast<uint32_t>(endpoint.address)),
                                                     static_cast<uint16_t>(port), broadcast);
  socket_ = std::move(opened.socket);
  return opened.failure;
}

void ofxOscSender::closeTarget() { socket_.reset(); }

bool ofxOscSender::isOpen() const { return socket_ != nullptr; }

void ofxOscSender::transmitMessage(const ofxOscMessage& message) {
  if (!socket_) return;
  char buffer[kMessagePacketBytes];
  socket_->send(buffer, writeMessagePacket(message, buffer, sizeof buffer));
}

void ofxOscSender::transmitBundle(const ofxOscGroup& group) {
  if (!socket_) return;
  char buffer[kBundlePacketBytes];
  socket_->send(buffer, writeBundlePacket(group, buffer, sizeof buffer));
}
