#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "OscPacket.h"
#include "ofxOscGroup.h"
#include "ofxOscMessage.h"

// A report of one draw, to be sent as OSC bundles that each fit a datagram
// of at most `largest` bytes: every bundle holds the heads first, then as
// many items as fit, in order, then the tail; the items go on in the next
// bundle. An item is one message, or several kept in one bundle (a person's
// face and what it does). A report that fits is one bundle, exactly as it
// would be unsplit, and costs nothing more to make; an item too large for a
// bundle of its own still goes, alone, in one.
//
// Heads come first: add them before any item.
class DatagramPacker {
 public:
  explicit DatagramPacker(std::size_t largest = kLargestWholeDatagram) : largest_(largest) {}

  // Room for this many messages in all, made once.
  void reserve(std::size_t messages) { whole_.reserveMessages(static_cast<int32_t>(messages)); }

  void addHead(ofxOscMessage message);
  // The message that ends every bundle.
  void setTail(ofxOscMessage message) { tail_ = std::move(message); }
  // A new item of one message.
  void addItem(ofxOscMessage message);
  // Adds `message` to the last item (a new one if there is none).
  void addToItem(ofxOscMessage message);

  // The bundles, in sending order.
  std::vector<ofxOscGroup> bundles() &&;

 private:
  // Where the items of the whole start, when some hold several messages.
  std::vector<std::size_t> itemStarts() const;

  const std::size_t largest_;
  // Heads, then items, as one bundle; the tail is added last.
  ofxOscGroup whole_;
  std::size_t heads_ = 0;
  std::size_t bytes_ = kBundleHeaderBytes;  // of whole_ and the tail
  std::optional<ofxOscMessage> tail_;
  // The start of every item, kept only once one holds several messages.
  std::vector<std::size_t> starts_;
  bool grouped_ = false;
};
