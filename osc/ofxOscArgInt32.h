#pragma once

#include "ofxOscArg.h"

// An OSC argument holding a signed 32-bit integer (type tag 'i').
class ofxOscArgInt32 : public ofxOscArg {
 public:
  explicit ofxOscArgInt32(int32_t value);

  int32_t typeCode() const override;  // OFXOSC_TYPE_INT32
  std::string typeName() const override;  // "int32"

  int32_t value() const { return value_; }

 private:
  int32_t value_;
};
