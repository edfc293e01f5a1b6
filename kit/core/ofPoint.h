#pragma once

// A point of three 32-bit floats; z is 0 wherever this program makes one.
struct ofPoint {
  float x = 0;
  float y = 0;
  float z = 0;

  ofPoint() = default;
  ofPoint(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}

  bool operator==(const ofPoint& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const ofPoint& o) const { return !(*this == o); }
};
