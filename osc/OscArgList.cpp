/*
 * Keeps slots in the inline array until the list fills, then all of them in one heap array. Every
 * access goes through slots(), which picks whichever is current. String bytes go into one
 * character store, and each slot keeps an offset and a length rather than a pointer, so growing
 * the store never invalidates a slot.
 */
#include "OscArgList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "ofxOscArg.h"

OscArgList::OscArgList(const OscArgList& other) : size_(other.size_), characters_(other.characters_) {
  if (other.size_ > kInlineCount) {
    heap_.reset(new Slot[static_cast<size_t>(other.size_)]);
    capacity_ = other.size_;
  }
  // slots() already points at the new heap array when one was made, and at inline_ otherwise.
  std::copy_n(other.slots(), other.size_, slots());
}

OscArgList& OscArgList::operator=(const OscArgList& other) {
  if (&other != this) *this = OscArgList(other);
  return *this;
}

OscArgList::OscArgList(OscArgList&& other) noexcept { *this = std::move(other); }

OscArgList& OscArgList::operator=(OscArgList&& other) noexcept {
  if (&other == this) return *this;
  heap_ = std::move(other.heap_);
  // Inline slots cannot be taken over, so they are copied; heap slots move with the pointer.
  if (!heap_) std::copy_n(other.inline_, other.size_, inline_);
  size_ = other.size_;
  capacity_ = other.capacity_;
  characters_ = std::move(other.characters_);
  other.size_ = 0;
  // The source's heap is gone, so it falls back to its inline capacity.
  other.capacity_ = kInlineCount;
  other.characters_.clear();
  return *this;
}

void OscArgList::appendInt32(int32_t value) {
  Slot slot{};
  slot.type = OFXOSC_TYPE_INT32;
  slot.int32 = value;
  append(slot);
}

void OscArgList::appendFloat(float value) {
  Slot slot{};
  slot.type = OFXOSC_TYPE_FLOAT;
  slot.real = value;
  append(slot);
}

void OscArgList::appendString(std::string_view value) {
  const size_t offset = characters_.size();
  // Keeps offset + length + 1 within uint32_t, the type the slot stores.
  if (value.size() >= std::numeric_limits<uint32_t>::max() - offset) {
    throw std::length_error("OscArgList: more than 4 GiB of string arguments");
  }
  // Grows the slots before the characters, so a failed growth leaves no orphan bytes in the store;
  // the later append then finds room already made.
  makeRoom();
  // One resize, so that a failed allocation leaves the store as it was; it
  // writes the closing NUL too.
  characters_.resize(offset + value.size() + 1);
  std::memcpy(&characters_[offset], value.data(), value.size());
  Slot slot{};
  slot.type = OFXOSC_TYPE_STRING;
  slot.offset = static_cast<uint32_t>(offset);
  slot.length = static_cast<uint32_t>(value.size());
  append(slot);
}

void OscArgList::clear() {
  // capacity_ and heap_ are kept, so a cleared heap list goes on appending into its heap array.
  size_ = 0;
  characters_.clear();
}

int32_t OscArgList::typeAt(int32_t index) const { return slots()[index].type; }

int32_t OscArgList::int32At(int32_t index) const { return slots()[index].int32; }

float OscArgList::floatAt(int32_t index) const { return slots()[index].real; }

std::string_view OscArgList::stringAt(int32_t index) const {
  const Slot& slot = slots()[index];
  return std::string_view(characters_.data() + slot.offset, slot.length);
}

void OscArgList::makeRoom() {
  if (size_ < capacity_) return;
  // Stops growth before the multiplied capacity could overflow int32_t.
  if (capacity_ > std::numeric_limits<int32_t>::max() / 4) {
    throw std::length_error("OscArgList: too many arguments");
  }
  // Fourfold out of the inline slots (a TUIO blob's 13 arguments in one
  // step), then doubling.
  const int32_t capacity = heap_ ? 2 * capacity_ : 4 * kInlineCount;
  std::unique_ptr<Slot[]> grown(new Slot[static_cast<size_t>(capacity)]);
  std::copy_n(slots(), size_, grown.get());
  heap_ = std::move(grown);
  capacity_ = capacity;
}

void OscArgList::append(const Slot& slot) {
  makeRoom();
  slots()[size_++] = slot;
}
