#pragma once

#include <cmath>

// A 2D vector of two 32-bit floats with the few operations the tracker needs.
struct ofVec2f {
  float x = 0;
  float y = 0;

  ofVec2f() = default;
  ofVec2f(float x_, float y_) : x(x_), y(y_) {}

  ofVec2f operator-(const ofVec2f& o) const { return ofVec2f(x - o.x, y - o.y); }
  ofVec2f& operator+=(const ofVec2f& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  ofVec2f& operator*=(float f) {
    x *= f;
    y *= f;
    return *this;
  }
  // The sum of squares is rounded to a float before the root is taken.
  float length() const {
    const float sumOfSquares = x * x + y * y;
    return std::sqrt(sumOfSquares);
  }

  bool operator==(const ofVec2f& o) const { return x == o.x && y == o.y; }
};
