/*
 * Gives the base argument its neutral answers and maps type codes to names with one switch, which
 * the argument subclasses' typeName also uses.
 */
#include "ofxOscArg.h"

const char* ofxOscArgTypeName(int32_t typeCode) {
  switch (typeCode) {
    case OFXOSC_TYPE_INT32:
      return "int32";
    case OFXOSC_TYPE_FLOAT:
      return "float";
    case OFXOSC_TYPE_STRING:
      return "string";
    default:
      return "none";
  }
}

ofxOscArg::~ofxOscArg() = default;

int32_t ofxOscArg::typeCode() const { return OFXOSC_TYPE_NONE; }

std::string ofxOscArg::typeName() const { return ofxOscArgTypeName(OFXOSC_TYPE_NONE); }
