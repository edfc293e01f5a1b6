#pragma once

#include "ofxOscArg.h"

// An OSC argument holding its own copy of a byte string (type tag 's'). On
// the wire the string ends at its first NUL byte.
class ofxOscArgString : public ofxOscArg {
 public:
  explicit ofxOscArgString(std::string value);

  int32_t typeCode() const override;  // OFXOSC_TYPE_STRING
  std::string typeName() const override;  // "string"

  const std::string& value() const { return value_; }

 private:
  std::string value_;
};
