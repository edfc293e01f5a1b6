#include "ofxOscMessage.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <utility>

#include "ofxOscArgFloat.h"
#include "ofxOscArgInt32.h"
#include "ofxOscArgString.h"

namespace {

// Truncation toward zero; a float outside the int32 range has no int32 value,
// so it saturates rather than being undefined.
int32_t truncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

ofxOscMessage::ofxOscMessage() = default;

ofxOscMessage::~ofxOscMessage() { clearAll(); }

ofxOscMessage::ofxOscMessage(const ofxOscMessage& other) { copyFrom(other); }

ofxOscMessage& ofxOscMessage::operator=(const ofxOscMessage& other) { return copyFrom(other); }

ofxOscMessage::ofxOscMessage(ofxOscMessage&& other) noexcept = default;

ofxOscMessage& ofxOscMessage::operator=(ofxOscMessage&& other) noexcept = default;

ofxOscMessage& ofxOscMessage::copyFrom(const ofxOscMessage& other) {
  if (&other == this) return *this;
  // Built aside and swapped in, so a failed allocation leaves this message
  // as it was.
  std::vector<std::unique_ptr<ofxOscArg>> copies;
  copies.reserve(other.args_.size());
  for (int32_t i = 0; i < other.getArgCount(); ++i) {
    switch (other.getArgType(i)) {
      case OFXOSC_TYPE_INT32:
        copies.push_back(std::make_unique<ofxOscArgInt32>(other.getArgAsInt32(i)));
        break;
      case OFXOSC_TYPE_FLOAT:
        copies.push_back(std::make_unique<ofxOscArgFloat>(other.getArgAsFloat(i)));
        break;
      case OFXOSC_TYPE_STRING:
        copies.push_back(std::make_unique<ofxOscArgString>(other.getArgAsString(i)));
        break;
      default:
        break;
    }
  }
  std::string address = other.address_;
  std::string remoteHost = other.remoteHost_;
  args_.swap(copies);
  address_.swap(address);
  remoteHost_.swap(remoteHost);
  remotePort_ = other.remotePort_;
  return *this;
}

void ofxOscMessage::clearAll() {
  args_.clear();
  address_.clear();
}

void ofxOscMessage::assignAddress(const std::string& address) { address_ = address; }

std::string ofxOscMessage::readAddress() const { return address_; }

void ofxOscMessage::appendInt32Arg(int32_t value) {
  args_.push_back(std::make_unique<ofxOscArgInt32>(value));
}

void ofxOscMessage::appendFloatArg(float value) {
  args_.push_back(std::make_unique<ofxOscArgFloat>(value));
}

void ofxOscMessage::appendStringArg(const std::string& value) {
  args_.push_back(std::make_unique<ofxOscArgString>(value));
}

int32_t ofxOscMessage::getArgCount() const { return static_cast<int32_t>(args_.size()); }

// Misuse lines are printed here, each with a single fprintf, so that a line
// is written whole even when other threads print too.

int32_t ofxOscMessage::getArgType(int32_t index) const {
  if (index < 0 || index >= getArgCount()) {
    std::fprintf(stderr, "ofxOscMessage::getArgType: index %d out of bounds\n", index);
    return OFXOSC_TYPE_INDEX_OUT_OF_BOUNDS;
  }
  return argAt(index).typeCode();
}

std::string ofxOscMessage::getArgTypeName(int32_t index) const {
  if (index < 0 || index >= getArgCount()) {
    std::fprintf(stderr, "ofxOscMessage::getArgTypeName: index %d out of bounds\n", index);
    return "INDEX OUT OF BOUNDS";
  }
  return argAt(index).typeName();
}

int32_t ofxOscMessage::getArgAsInt32(int32_t index) const {
  if (getArgType(index) == OFXOSC_TYPE_INT32) {
    return static_cast<const ofxOscArgInt32&>(argAt(index)).value();
  }
  if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
    std::fprintf(stderr, "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument %i\n", index);
    return truncateToInt32(static_cast<const ofxOscArgFloat&>(argAt(index)).value());
  }
  std::fprintf(stderr, "ofxOscMessage:getArgAsInt32: error: argument %i is not a number\n", index);
  return 0;
}

float ofxOscMessage::getArgAsFloat(int32_t index) const {
  if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
    return static_cast<const ofxOscArgFloat&>(argAt(index)).value();
  }
  if (getArgType(index) == OFXOSC_TYPE_INT32) {
    std::fprintf(stderr, "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument %i\n", index);
    return static_cast<float>(static_cast<const ofxOscArgInt32&>(argAt(index)).value());
  }
  std::fprintf(stderr, "ofxOscMessage:getArgAsFloat: error: argument %i is not a number\n", index);
  return 0.0f;
}

std::string ofxOscMessage::getArgAsString(int32_t index) const {
  if (getArgType(index) == OFXOSC_TYPE_STRING) {
    return static_cast<const ofxOscArgString&>(argAt(index)).value();
  }
  // Wide enough for "%f" of the largest float (39 digits, sign, point, six
  // decimals) and any int32.
  char text[64];
  if (getArgType(index) == OFXOSC_TYPE_FLOAT) {
    std::snprintf(text, sizeof text, "%f",
                  static_cast<double>(static_cast<const ofxOscArgFloat&>(argAt(index)).value()));
    std::fprintf(stderr, "ofxOscMessage:getArgAsString: warning: converting float to string for argument %i\n", index);
    return text;
  }
  if (getArgType(index) == OFXOSC_TYPE_INT32) {
    std::snprintf(text, sizeof text, "%i", static_cast<const ofxOscArgInt32&>(argAt(index)).value());
    std::fprintf(stderr, "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument %i\n", index);
    return text;
  }
  std::fprintf(stderr, "ofxOscMessage:getArgAsString: error: argument %i is not a string\n", index);
  return "";
}

const std::string& ofxOscMessage::getRemoteHost() const { return remoteHost_; }

int32_t ofxOscMessage::getRemotePort() const { return remotePort_; }

void ofxOscMessage::setRemoteEndpoint(const std::string& host, int32_t port) {
  remoteHost_ = host;
  remotePort_ = port;
}

const ofxOscArg& ofxOscMessage::argAt(int32_t index) const {
  return *args_[static_cast<size_t>(index)];
}
