/*
 * Stores the int32 and reports the int32 code, named through ofxOscArgTypeName.
 */
#include "ofxOscArgInt32.h"

ofxOscArgInt32::ofxOscArgInt32(int32_t value) : value_(value) {}

int32_t ofxOscArgInt32::typeCode() const { return OFXOSC_TYPE_INT32; }

std::string ofxOscArgInt32::typeName() const { return ofxOscArgTypeName(OFXOSC_TYPE_INT32); }
