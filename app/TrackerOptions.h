#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DebianLandmarkModel.h"
#include "FaceSearch.h"
#include "FaceTracker.h"
#include "OscDestination.h"

// Everything a user can choose on the command line. The defaults are the
// program's built-in behaviour: a bare `facetracker` runs with exactly these.
struct TrackerOptions {
  // The camera: an index among the machine's capture devices, or, when
  // cameraPath is not empty, that device node (--camera /dev/videoN).
  int cameraIndex = 1;
  std::string cameraPath;

  // Every report goes to each of these, in order. A destination the user
  // gives is resolved when the command line is read; the built-in one is
  // looked up by the sender when it opens.
  std::vector<OscDestination> destinations{{"localhost", 12345, ""}};

  // How the marker follows a face: its speed limits, the gate, and how many
  // draws without an accepted face count as lost (FaceTracker::Limits holds
  // the defaults).
  FaceTracker::Limits tracking;

  // Where each new frame is searched, and for which face sizes (FaceSearch
  // holds the defaults: the whole picture, every size, every frame).
  FaceSearch::Settings search;
  // The cascade file to detect with, as the user named it (a path from the
  // working directory); empty: the frontal-face cascade of the data folder.
  std::string cascade;
  // The frontal-face cascade's window: the smallest face it finds.
  static constexpr int32_t kDefaultCascadeWindow = 24;
  // Frames per second of the loop, and so of the report (1 to 60).
  int32_t fps = 30;

  // Adds "/face/found" (int32 1 or 0) after "/face/size" to each report.
  bool reportFound = false;

  // --faces N: follows up to N people (1 to 32) and sends the people report
  // to every destination after the face report; 0: neither.
  int32_t faces = 0;
  // --tuio: the people as TUIO 1.1 go to each of these, in order.
  std::vector<OscDestination> tuioDestinations;

  // How many people are followed at once: --faces, else the most there can
  // be when only TUIO asks for people, else none.
  int32_t peopleFollowed() const {
    if (faces > 0) return faces;
    return tuioDestinations.empty() ? 0 : kMostPeople;
  }
  static constexpr int32_t kMostPeople = 32;

  // Runs the same loop with no window and no GL context at all.
  bool noWindow = false;

  // Fits the 68 facial landmarks on the followed face and sends the gesture
  // report after the face report (GestureReport.h).
  bool gestures = false;
  // With gestures: adds "/raw", the 68 points, to the gesture report.
  bool rawLandmarks = false;
  // The landmark model file, loaded at start with gestures or track.
  std::string landmarkModel = kDebianLandmarkModel;

  // Follows each face by its landmarks from camera frame to camera frame
  // (FaceTracks.h), searching the whole picture every trackFullEvery frames
  // (and while nothing is followed); only what the check judges a face is
  // followed, counted, made a person or sent.
  bool track = false;
  int32_t trackFullEvery = 30;

  // Smooths every value read from landmarks, and the people's places and
  // sizes, with the 1€ filter on the camera frames' times: its minimum
  // cutoff in Hz and its speed coefficient (OneEuroFilter.h). Off: no value
  // is filtered.
  bool smooth = false;
  double smoothCutoff = 0.5;
  double smoothSpeed = 10;

  // Whether the landmark model is needed.
  bool fitsLandmarks() const { return gestures || track; }
};
