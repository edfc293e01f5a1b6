#pragma once

#include "ofPoint.h"

// An axis-aligned rectangle in 32-bit floats; (x, y) is the top-left corner.
struct ofRectangle {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  ofRectangle() = default;
  ofRectangle(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}

  // (x + width * 0.5, y + height * 0.5), each rounded to a float.
  ofPoint getCenter() const {
    return ofPoint(x + width * 0.5f, y + height * 0.5f, 0);
  }

  bool operator==(const ofRectangle& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const ofRectangle& o) const { return !(*this == o); }
};
