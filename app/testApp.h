#pragma once

#include <cstdint>
#include <vector>

#include "ofBaseApp.h"
#include "ofImage.h"
#include "ofRectangle.h"
#include "ofVec2f.h"
#include "ofVideoGrabber.h"
#include "ofxCvHaarFinder.h"
#include "ofxOscSender.h"
#include "TrackerOptions.h"

// The face tracker. Every new camera frame goes through the Haar finder;
// every draw shows the picture at twice its size, outlines the faces, accepts
// the widest face as the target when it agrees with the widest face of the
// previous draw, moves a marker toward the target at bounded speed, and
// reports the marker over OSC to every destination of the options
// (localhost:12345 by default): "/face/x" and "/face/y" (-0.5 to 0.5 across
// the picture) and "/face/size" (the side as a fraction of the picture's
// width), one datagram each, on every draw.
//
// Positions and sizes are camera pixels of the 320 x 240 picture, origin
// top-left, y down. The fields are public so that a host (or a test) can
// reach the camera and the finder; the hooks are the only way the frame loop
// drives the object.
class testApp : public ofBaseApp {
 public:
  // The user's choices; the defaults are the built-in behaviour.
  explicit testApp(const TrackerOptions& options = TrackerOptions()) : options(options) {}

  void setup() override;
  void update() override;
  void draw() override;

  const TrackerOptions options;

  // The size the camera is opened at and every finder input has.
  const int32_t camWidth = 320;
  const int32_t camHeight = 240;

  // The centre of the last accepted face: where the marker heads.
  ofVec2f targetPos{static_cast<float>(camWidth / 2), static_cast<float>(camHeight / 2)};
  // The marker's centre.
  ofVec2f smoothPos{static_cast<float>(camWidth / 2), static_cast<float>(camHeight / 2)};
  // The most the marker's centre moves in one draw (Euclidean length).
  const float maxStep = 25.0f;
  // The width of the last accepted face.
  float targetSize = 100.0f;
  // The marker's side.
  float smoothSize = 100.0f;
  // The most the marker's side changes in one draw.
  const float maxSizeStep = 10.0f;

  // A copy of the newest camera frame: the finder's input.
  ofImage frameImage;
  ofxCvHaarFinder faceFinder;
  ofVideoGrabber grabber;
  // The widest face of the most recent draw that had any face.
  ofRectangle lastFace;
  // One sender per destination of options.destinations, in that order
  // (closed where it could not be opened); declared last so that they close
  // first.
  std::vector<ofxOscSender> reportSenders;

 private:
  // Draw steps, in the order draw() takes them.
  // The index of the face chosen, or -1.
  int drawFacesAndPickTheWidest();
  void gateAndAccept(int bestIndex);
  void stepMarker();
  void sendReport();
  void sendValue(const char* address, double value);
  void drawMarker();
  void openReportChannels();
};
