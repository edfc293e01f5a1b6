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

// `message` alone in a bundle with time tag 1 ("immediately").
std::size_t writeMessagePacket(const ofxOscMessage& message, char* buffer, std::size_t capacity);
// `group` as a bundle with time tag 1, its nested groups as nested bundles
// ahead of its messages.
std::size_t writeBundlePacket(const ofxOscGroup& group, char* buffer, std::size_t capacity);
