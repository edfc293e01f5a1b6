/*
 * Stores the float and reports the float code, named through ofxOscArgTypeName.
 */
#include "ofxOscArgFloat.h"

ofxOscArgFloat::ofxOscArgFloat(float value) : value_(value) {}

int32_t ofxOscArgFloat::typeCode() const { return OFXOSC_TYPE_FLOAT; }

std::string ofxOscArgFloat::typeName() const { return ofxOscArgTypeName(OFXOSC_TYPE_FLOAT); }
