#pragma once

#include <cstdint>
#include <string>

// The type codes an OSC argument reports. Codes 4 and 5 are not used; 6 is
// what ofxOscMessage::getArgType answers for an index outside its list.
enum ofxOscArgType : int32_t {
  OFXOSC_TYPE_NONE = 0,
  OFXOSC_TYPE_INT32 = 1,
  OFXOSC_TYPE_FLOAT = 2,
  OFXOSC_TYPE_STRING = 3,
  OFXOSC_TYPE_INDEX_OUT_OF_BOUNDS = 6,
};

// A type code's name: "int32", "float" or "string"; "none" for any other
// code. A string constant, never freed.
const char* ofxOscArgTypeName(int32_t typeCode);

// One OSC argument as an object of its own. The base class itself holds no
// value and answers OFXOSC_TYPE_NONE and "none"; ofxOscArgInt32,
// ofxOscArgFloat and ofxOscArgString carry the values. ofxOscMessage does
// not use these: it keeps its arguments as plain values (OscArgList).
class ofxOscArg {
 public:
  virtual ~ofxOscArg();

  virtual int32_t typeCode() const;
  // A new string with the type's name ("none", "int32", "float", "string").
  virtual std::string typeName() const;
};
