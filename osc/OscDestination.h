#pragma once

#include <cstdint>
#include <string>

// Where OSC datagrams go: a host name or numeric IPv4 address, and a UDP port.
struct OscDestination {
  std::string host;
  int32_t port = 0;
  // The numeric IPv4 address the host resolved to when the destination was
  // read ("192.168.1.255"); datagrams are sent there. Empty: the sender looks
  // the host up itself when it opens.
  std::string address;

  // "HOST:PORT", as a user writes it.
  std::string text() const { return host + ":" + std::to_string(port); }
};
