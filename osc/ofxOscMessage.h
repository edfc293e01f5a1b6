#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OscArgList.h"
#include "ofxOscArg.h"

// An OSC message: an address pattern ("/face/x") and an ordered list of typed
// arguments (int32, float, string) that the message owns. The arguments are
// plain values, not an object each (see OscArgList): a message of up to four
// numbers and an address of up to 15 bytes allocates nothing. Copies are
// deep, so two messages never share an argument.
//
// Misuse is answered, not thrown: a query with an index outside the list, or
// a conversion the argument cannot make, returns a neutral value (see each
// operation) and prints one line per check on standard error, each ending in
// a line feed. Indices count from 0; a negative index is out of bounds like
// one past the end.
class ofxOscMessage {
 public:
  // Empty address, no arguments, empty remote host, remote port 0.
  ofxOscMessage();
  ~ofxOscMessage();
  // Deep copies; they allocate only what does not fit inside a message (an
  // address or remote host beyond 15 bytes, more than four arguments,
  // strings beyond 15 bytes in all). Assignment goes through copyFrom.
  ofxOscMessage(const ofxOscMessage& other);
  ofxOscMessage& operator=(const ofxOscMessage& other);
  // Moves take the arguments over without copying or allocating, and leave
  // the source without arguments.
  ofxOscMessage(ofxOscMessage&& other) noexcept;
  ofxOscMessage& operator=(ofxOscMessage&& other) noexcept;

  // Makes this message a deep copy of `other`: address, remote host and port,
  // and every argument. When an allocation fails this message stays as it
  // was. Copying a message onto itself changes nothing.
  ofxOscMessage& copyFrom(const ofxOscMessage& other);

  // Removes every argument and empties the address; the remote host and
  // port stay.
  void clearAll();

  // The address is sent as it is (up to its first NUL byte); nothing checks
  // that it starts with '/'.
  void assignAddress(const std::string& address);
  std::string readAddress() const;
  // The address as the message holds it, without a copy: what a sender
  // writes, so that sending allocates nothing whatever the address's length.
  const std::string& address() const { return address_; }

  void appendInt32Arg(int32_t value);
  void appendFloatArg(float value);
  void appendStringArg(const std::string& value);

  int32_t getArgCount() const;

  // The argument's type code, or OFXOSC_TYPE_INDEX_OUT_OF_BOUNDS (6) after
  // printing "ofxOscMessage::getArgType: index <i> out of bounds".
  int32_t getArgType(int32_t index) const;
  // The argument's type name, or "INDEX OUT OF BOUNDS" after printing
  // "ofxOscMessage::getArgTypeName: index <i> out of bounds".
  std::string getArgTypeName(int32_t index) const;

  // The get-as conversions ask getArgType once per test they make, so an
  // index out of bounds prints that line once per test (twice for int32 and
  // float, three times for string) before the conversion's own error line:
  //   "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument <i>"
  //   "ofxOscMessage:getArgAsInt32: error: argument <i> is not a number"
  //   "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument <i>"
  //   "ofxOscMessage:getArgAsFloat: error: argument <i> is not a number"
  //   "ofxOscMessage:getArgAsString: warning: converting float to string for argument <i>"
  //   "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument <i>"
  //   "ofxOscMessage:getArgAsString: error: argument <i> is not a string"

  // An int32 as it is; a float truncated toward zero (saturated to the int32
  // range, NaN giving 0) with a warning line; otherwise 0 with an error line.
  int32_t getArgAsInt32(int32_t index) const;
  // A float as it is; an int32 rounded to the nearest float with a warning
  // line; otherwise 0.0 with an error line.
  float getArgAsFloat(int32_t index) const;
  // A copy of a string; a float formatted with "%f" (0.5 gives "0.500000") or
  // an int32 in decimal, each with a warning line; otherwise "" with an error
  // line.
  std::string getArgAsString(int32_t index) const;
  // A string argument where the message holds it, without a copy: what a
  // sender writes, so that sending a string allocates nothing. Every byte of
  // the string, NULs included; a NUL follows them in storage, so data() is
  // also the C string the wire carries (up to the first NUL). Valid until
  // the message next changes, moves or is destroyed. An index that is not a
  // string argument gives "", and nothing is printed.
  std::string_view stringArg(int32_t index) const;

  // Where a received message came from. Nothing in this program receives, so
  // these are only carried along by copies.
  const std::string& getRemoteHost() const;
  int32_t getRemotePort() const;
  void setRemoteEndpoint(const std::string& host, int32_t port);

 private:
  bool inRange(int32_t index) const { return index >= 0 && index < args_.size(); }

  std::string address_;
  OscArgList args_;
  std::string remoteHost_;
  int32_t remotePort_ = 0;
};
