#pragma once

#include <cstdint>
#include <vector>

#include "FaceTracker.h"
#include "ofBaseApp.h"
#include "ofImage.h"
#include "ofRectangle.h"
#include "ofVec2f.h"
#include "ofVideoGrabber.h"
#include "ofxCvHaarFinder.h"
#include "ofxOscSender.h"
#include "TrackerOptions.h"

// The face tracker. Every new camera frame goes through the Haar finder;
// every draw shows the picture at twice its size, outlines the faces, lets
// `tracker` choose the target and move the marker, and reports the marker
// over OSC to every destination of the options (localhost:12345 by
// default): "/face/x" and "/face/y" (-0.5 to 0.5 across the picture) and
// "/face/size" (the side as a fraction of the picture's width), one datagram
// each, on every draw; with options.reportFound also "/face/found" (int32 1
// while a face was accepted within the last options.lostAfter draws, else
// 0). With options.noWindow the hooks track and report the same but call no
// GL at all: there is no context.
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

  // Choosing the face and moving the marker; its state is reached through
  // the references below, under the names the hooks have always used.
  FaceTracker tracker{{options.maxStep, options.maxSizeStep, options.gate, options.lostAfter},
                      {static_cast<float>(camWidth / 2), static_cast<float>(camHeight / 2)},
                      100.0f};

  // The centre of the last accepted face: where the marker heads.
  ofVec2f& targetPos = tracker.targetPos;
  // The marker's centre.
  ofVec2f& smoothPos = tracker.smoothPos;
  // The most the marker's centre moves in one draw (Euclidean length).
  const float& maxStep = tracker.maxStep;
  // The width of the last accepted face.
  float& targetSize = tracker.targetSize;
  // The marker's side.
  float& smoothSize = tracker.smoothSize;
  // The most the marker's side changes in one draw.
  const float& maxSizeStep = tracker.maxSizeStep;

  // A copy of the newest camera frame: the finder's input.
  ofImage frameImage;
  ofxCvHaarFinder faceFinder;
  ofVideoGrabber grabber;
  // The widest face of the most recent draw that had any face.
  ofRectangle& lastFace = tracker.lastFace;
  // One sender per destination of options.destinations, in that order
  // (closed where it could not be opened); declared last so that they close
  // first.
  std::vector<ofxOscSender> reportSenders;

 private:
  // Draw steps, in the order draw() takes them.
  FaceTracker::Step trackFaces();
  void drawPictureAndFaces(const FaceTracker::Step& step);
  void sendReport();
  void sendValue(const char* address, double value);
  void sendValue(const char* address, int32_t value);
  void drawMarker();
  void openReportChannels();
};
