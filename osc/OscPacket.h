#pragma once

#include <cstddef>

#include "ofxOscGroup.h"
#include "ofxOscMessage.h"

// The bytes of the OSC packets ofxOscSender sends, written with oscpack's
// packet stream into a buffer of the caller's; addresses and strings are
// read where the messages hold them, so nothing is allocated. Each returns
// the packet's size, or throws osc::OutOfBufferMemoryException (from
// <osc/OscOutboundPacketStream.h>) when it does not fit `capacity`; oscpack's
// check is conservative, keeping room for type tags still to come.

// The largest datagram that crosses an Ethernet link (an MTU of 1500 bytes)
// in one piece: 1500 less the IPv4 (20) and UDP (8) headers. A larger one is
// sent in fragments, and lost whole when any fragment is.
constexpr std::size_t kLargestWholeDatagram = 1472;

// What a bundle takes before its elements: "#bundle", NUL, the time tag.
constexpr std::size_t kBundleHeaderBytes = 16;

// What `message` takes as an element of a bundle: its size field and the
// message as written here.
std::size_t bundleElementSize(const ofxOscMessage& message);

// `message` alone in a bundle with time tag 1 ("immediately").
std::size_t writeMessagePacket(const ofxOscMessage& message, char* buffer, std::size_t capacity);
// `group` as a bundle with time tag 1, its nested groups as nested bundles
// ahead of its messages.
std::size_t writeBundlePacket(const ofxOscGroup& group, char* buffer, std::size_t capacity);
