#pragma once

#include "ofxOscArg.h"

// An OSC argument holding a 32-bit IEEE 754 float (type tag 'f').
class ofxOscArgFloat : public ofxOscArg {
 public:
  explicit ofxOscArgFloat(float value);

  int32_t typeCode() const override;  // OFXOSC_TYPE_FLOAT
  std::string typeName() const override;  // "float"

  float value() const { return value_; }

 private:
  float value_;
};
