#include "ofxOscArg.h"

ofxOscArg::~ofxOscArg() = default;

int32_t ofxOscArg::typeCode() const { return OFXOSC_TYPE_NONE; }

std::string ofxOscArg::typeName() const { return "none"; }
