#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The arguments of one OSC message, by value and in order: each is a type
// code (OFXOSC_TYPE_INT32, _FLOAT or _STRING) with its int32 or float, or
// with where its bytes lie in the one character store the list owns.
//
// The first kInlineCount arguments are kept inside the list itself; a list
// that outgrows them keeps all its arguments in one heap array, which grows
// fourfold at first and then by doubling. The character store is a
// std::string: up to 15 bytes of strings (each string's bytes and a NUL)
// stay inside it. So a message of a few numbers, or of short strings,
// allocates nothing.
//
// Copies are deep and allocate only what does not fit inside; moves take the
// heap parts over without allocating and leave the source empty.
class OscArgList {
 public:
  static constexpr int32_t kInlineCount = 4;

  OscArgList() = default;
  OscArgList(const OscArgList& other);
  // Built aside first: when an allocation fails, this list stays as it was.
  OscArgList& operator=(const OscArgList& other);
  OscArgList(OscArgList&& other) noexcept;
  OscArgList& operator=(OscArgList&& other) noexcept;
  ~OscArgList() = default;

  void appendInt32(int32_t value);
  void appendFloat(float value);
  // Keeps every byte of `value`, NULs included. Throws std::length_error
  // beyond 4 GiB of strings in one list.
  void appendString(std::string_view value);
  // No arguments any more; heap space already taken is kept for the next
  // ones.
  void clear();

  int32_t size() const { return size_; }

  // Each takes an index from 0 to size() - 1, and the value getters an
  // argument of their own type.
  int32_t typeAt(int32_t index) const;
  int32_t int32At(int32_t index) const;
  float floatAt(int32_t index) const;
  // The string's bytes where the list keeps them, without a copy; a NUL
  // follows them in storage, so data() is also a C string (which ends at the
  // first NUL). Valid until the list next changes, moves or is destroyed.
  std::string_view stringAt(int32_t index) const;

 private:
  struct Slot {
    int32_t type;
    union {
      int32_t int32;
      float real;
      uint32_t offset;  // of a string's first byte in characters_
    };
    uint32_t length;  // of a string, in bytes
  };

  const Slot* slots() const { return heap_ ? heap_.get() : inline_; }
  Slot* slots() { return heap_ ? heap_.get() : inline_; }
  // Room for one more slot, growing the heap array when the list is full.
  void makeRoom();
  void append(const Slot& slot);

  Slot inline_[kInlineCount];
  std::unique_ptr<Slot[]> heap_;  // every slot, once the list has outgrown inline_
  int32_t size_ = 0;
  int32_t capacity_ = kInlineCount;
  std::string characters_;  // each string argument's bytes, then a NUL
};
