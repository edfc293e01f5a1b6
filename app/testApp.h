#pragma once

#include "ofBaseApp.h"

// The face tracker.
class testApp : public ofBaseApp {
 public:
  void setup() override;
  void update() override;
  void draw() override;
};
