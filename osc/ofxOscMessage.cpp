/*
 * Keeps the address and remote endpoint as strings and the arguments in an OscArgList, reached
 * through a bounds check on each query. The get-as conversions dispatch on the stored type, fall
 * back between int32 and float or format numbers as text, and report misuse on standard error
 * instead of throwing. Copy assignment goes through copyFrom, which builds a whole copy before
 * moving it in.
 */
#include "ofxOscMessage.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {

// Truncation toward zero; a float outside the int32 range has no int32 value,
// so it saturates rather than being undefined.
int32_t truncateToInt32(float value) {
  // NaN compares false against both limits below, so it must be caught first; its answer is 0.
  if (std::isnan(value)) return 0;
  // 2147483648 is 2^31, exact as a float; the next float below it, 2147483520, converts within
  // range, so >= keeps every convertible value.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  // -2^31 itself would convert exactly; sending it here gives the same result.
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

ofxOscMessage::ofxOscMessage() = default;

ofxOscMessage::~ofxOscMessage() = default;

ofxOscMessage::ofxOscMessage(const ofxOscMessage& other) = default;

ofxOscMessage& ofxOscMessage::operator=(const ofxOscMessage& other) { return copyFrom(other); }

ofxOscMessage::ofxOscMessage(ofxOscMessage&& other) noexcept = default;

ofxOscMessage& ofxOscMessage::operator=(ofxOscMessage&& other) noexcept = default;

ofxOscMessage& ofxOscMessage::copyFrom(const ofxOscMessage& other) {
  // Skips building a copy of this message only to move it back onto itself.
  if (&other == this) return *this;
  // Built aside and moved in, so a failed allocation leaves this message as
  // it was.
  ofxOscMessage copy(other);
  *this = std::move(copy);
  return *this;
}

void ofxOscMessage::clearAll() {
  args_.clear();
  address_.clear();
}

void ofxOscMessage::assignAddress(const std::string& address) { address_ = address; }

std::string ofxOscMessage::readAddress() const { return address_; }

void ofxOscMessage::appendInt32Arg(int32_t value) { args_.appendInt32(value); }

void ofxOscMessage::appendFloatArg(float value) { args_.appendFloat(value); }

void ofxOscMessage::appendStringArg(const std::string& value) { args_.appendString(value); }

int32_t ofxOscMessage::getArgCount() const { return args_.size(); }

// Misuse lines are printed here, each with a single fprintf, so that a line
// is written whole even when other threads print too.

int32_t ofxOscMessage::getArgType(int32_t index) const {
  if (!inRange(index)) {
    std::fprintf(stderr, "ofxOscMessage::getArgType: index %d out of bounds\n", index);
    return OFXOSC_TYPE_INDEX_OUT_OF_BOUNDS;
  }
  return args_.typeAt(index);
}

std::string ofxOscMessage::getArgTypeName(int32_t index) const {
  if (!inRange(index)) {
    std::fprintf(stderr, "ofxOscMessage::getArgTypeName: index %d out of bounds\n", index);
    return "INDEX OUT OF BOUNDS";
  }
  return ofxOscArgTypeName(args_.typeAt(index));
}

int32_t ofxOscMessage::getArgAsInt32(int32_t index) const {
  // An out-of-range index reports type 6, fails both tests and ends at the error line with 0.
  if (getArgType(index) == OFXOSC_TYPE_INT32) return args_.int32At(index);
  if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
    std::fprintf(stderr, "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument %i\n", index);
    // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3.
    return truncateToInt32(args_.floatAt(index));
  }
  std::fprintf(stderr, "ofxOscMessage:getArgAsInt32: error: argument %i is not a number\n", index);
  return 0;
}

float ofxOscMessage::getArgAsFloat(int32_t index) const {
  if (getArgType(index) == OFXOSC_TYPE_FLOAT) return args_.floatAt(index);
  if (getArgType(index) == OFXOSC_TYPE_INT32) {
    std::fprintf(stderr, "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument %i\n", index);
    // An int32 beyond 2^24 may not be exact: 16777217 becomes 16777216.
    return static_cast<float>(args_.int32At(index));
  }
  std::fprintf(stderr, "ofxOscMessage:getArgAsFloat: error: argument %i is not a number\n", index);
  return 0.0f;
}

std::string ofxOscMessage::getArgAsString(int32_t index) const {
  if (getArgType(index) == OFXOSC_TYPE_STRING) return std::string(args_.stringAt(index));
  // Wide enough for "%f" of the largest float (39 digits, sign, point, six
  // decimals) and any int32.
  char text[64];
  if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
    // %f takes a double, so the float is widened; its longest text, 47 characters, fits the
    // 64-byte buffer.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(args_.floatAt(index)));
    std::fprintf(stderr, "ofxOscMessage:getArgAsString: warning: converting float to string for argument %i\n",
                 index);
    return text;
  }
  if (getArgType(index) == OFXOSC_TYPE_INT32) {
    // The longest int32 text, -2147483648, is 11 characters.
    std::snprintf(text, sizeof text, "%i", args_.int32At(index));
    std::fprintf(stderr, "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument %i\n",
                 index);
    return text;
  }
  std::fprintf(stderr, "ofxOscMessage:getArgAsString: error: argument %i is not a string\n", index);
  return "";
}

std::string_view ofxOscMessage::stringArg(int32_t index) const {
  // Checked without getArgType, so a bad index prints nothing; the empty view refers to a string
  // literal, valid for the whole program.
  if (!inRange(index) || args_.typeAt(index) != OFXOSC_TYPE_STRING) return "";
  return args_.stringAt(index);
}

const std::string& ofxOscMessage::getRemoteHost() const { return remoteHost_; }

int32_t ofxOscMessage::getRemotePort() const { return remotePort_; }

void ofxOscMessage::setRemoteEndpoint(const std::string& host, int32_t port) {
  remoteHost_ = host;
  remotePort_ = port;
}
