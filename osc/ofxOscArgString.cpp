/*
 * Moves the by-value string in, so passing a temporary costs no second copy.
 */
#include "ofxOscArgString.h"

#include <utility>

ofxOscArgString::ofxOscArgString(std::string value) : value_(std::move(value)) {}

int32_t ofxOscArgString::typeCode() const { return OFXOSC_TYPE_STRING; }

std::string ofxOscArgString::typeName() const { return ofxOscArgTypeName(OFXOSC_TYPE_STRING); }
