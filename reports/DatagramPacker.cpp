/*
 * Gathers a report into one bundle, whole_, keeping its byte size in bytes_; bundles() then moves
 * it out whole with the tail, or spreads its items over several bundles. Heads are whole_'s first
 * heads_ messages, so all of them must be added before any item. Until addToItem first groups
 * messages, each message after the heads is an item of its own; from then on starts_ holds each
 * item's first index.
 */
#include "DatagramPacker.h"

#include <utility>

void DatagramPacker::addHead(ofxOscMessage message) {
  bytes_ += bundleElementSize(message);
  whole_.addMessage(std::move(message));
  ++heads_;
}

void DatagramPacker::addItem(ofxOscMessage message) {
  if (grouped_) starts_.push_back(static_cast<std::size_t>(whole_.getMessageCount()));
  bytes_ += bundleElementSize(message);
  whole_.addMessage(std::move(message));
}

void DatagramPacker::addToItem(ofxOscMessage message) {
  const auto count = static_cast<std::size_t>(whole_.getMessageCount());
  if (!grouped_) {
    // From here on items are told apart by their starts: every message so
    // far was an item of its own.
    grouped_ = true;
    for (std::size_t i = heads_; i < count; ++i) starts_.push_back(i);
  }
  // With no item yet, this message opens one; otherwise it joins the last. E.g. with two heads and
  // items at 2 and 3, starts becomes {2, 3} and a message at 4 joins the item starting at 3.
  if (count == heads_) starts_.push_back(count);
  bytes_ += bundleElementSize(message);
  whole_.addMessage(std::move(message));
}

std::vector<std::size_t> DatagramPacker::itemStarts() const {
  if (grouped_) return starts_;
  std::vector<std::size_t> starts;
  for (std::size_t i = heads_; i < static_cast<std::size_t>(whole_.getMessageCount()); ++i) starts.push_back(i);
  return starts;
}

std::vector<ofxOscGroup> DatagramPacker::bundles() && {
  const std::size_t tailBytes = tail_ ? bundleElementSize(*tail_) : 0;
  std::vector<ofxOscGroup> bundles;
  if (bytes_ + tailBytes <= largest_) {
    if (tail_) whole_.addMessage(std::move(*tail_));
    bundles.push_back(std::move(whole_));
    return bundles;
  }
  // Each split bundle repeats the heads and the tail, so it starts at this size.
  std::size_t frame = kBundleHeaderBytes + tailBytes;
  for (std::size_t i = 0; i < heads_; ++i) frame += bundleElementSize(whole_.getMessageAt(static_cast<int32_t>(i)));
  std::size_t bytes = 0;
  const auto begin = [&] {
    bundles.emplace_back();
    for (std::size_t i = 0; i < heads_; ++i) bundles.back().addMessage(whole_.getMessageAt(static_cast<int32_t>(i)));
    bytes = frame;
  };
  const auto end = [&] {
    if (tail_) bundles.back().addMessage(*tail_);
  };
  begin();
  const std::vector<std::size_t> starts = itemStarts();
  const auto count = static_cast<std::size_t>(whole_.getMessageCount());
  bool holdsItems = false;
  for (std::size_t item = 0; item < starts.size(); ++item) {
    const std::size_t first = starts[item];
    const std::size_t last = item + 1 < starts.size() ? starts[item + 1] : count;
    std::size_t size = 0;
    for (std::size_t i = first; i < last; ++i) size += bundleElementSize(whole_.getMessageAt(static_cast<int32_t>(i)));
    // A bundle's first item always goes in, so an oversized item still travels alone. E.g. with
    // frame 40 and largest_ 100, items of 30 fill 70 and then 100, and a third opens a new bundle
    // at 70.
    if (holdsItems && bytes + size > largest_) {
      end();
      begin();
    }
    for (std::size_t i = first; i < last; ++i) bundles.back().addMessage(whole_.getMessageAt(static_cast<int32_t>(i)));
    bytes += size;
    holdsItems = true;
  }
  end();
  return bundles;
}
