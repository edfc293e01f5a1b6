#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Console.h"
#include "FaceDetector.h"
#include "FaceFitter.h"
#include "FaceReport.h"
#include "FaceSearch.h"
#include "FaceTracker.h"
#include "FaceSmoother.h"
#include "FaceTracks.h"
#include "PeopleSmoother.h"
#include "FittedFace.h"
#include "LandmarkFitter.h"
#include "PeopleReport.h"
#include "PeopleTracker.h"
#include "ReportChannels.h"
#include "TrackerOptions.h"
#include "TuioReport.h"
#include "ofBaseApp.h"
#include "ofxOscGroup.h"
#include "ofFrameSource.h"
#include "ofImage.h"
#include "ofRectangle.h"
#include "ofTexture.h"
#include "ofVideoGrabber.h"

// The face tracker. Every new camera frame goes through the face detector
// (where options.search says: the whole picture by default);
// every draw shows the picture at twice its size, outlines the faces, lets
// the tracker choose the target and move the marker, and reports the marker
// over OSC to every destination of the options (localhost:12345 by
// default): "/face/x" and "/face/y" (-0.5 to 0.5 across the picture) and
// "/face/size" (the side as a fraction of the picture's width), one datagram
// each, on every draw; with options.reportFound also "/face/found" (int32 1
// while a face was accepted within the last lostAfter draws, else 0). With
// options.noWindow the hooks track and report the same but call no GL at
// all: there is no context.
//
// With options.gestures, every new camera frame on which the tracker accepts
// the followed face has the 68 landmarks fitted inside that face's box (once,
// on the first draw that accepts it), and every draw sends the gesture
// report (GestureReport.h) of the newest frame after the face report, to
// every destination: /found 0 alone while the newest frame has no fitted
// face. With people, each person whose face a frame gave is fitted too, and
// the people report carries what each face does. The window draws the
// points on the faces, over everything else.
//
// With options.track, faces are followed by their landmarks (FaceTracks.h):
// each new frame every followed face is fitted from where its last fit put
// it, the whole picture searched only now and then, and only the faces the
// check judges faces go on to the marker, the people and the reports, with
// the fits already made. The window draws every followed face's points,
// yellow where the check judged them a face, red where not.
//
// With options.smooth, the values read from landmarks (the marker's face's
// and each person's) and the people's places and sizes are smoothed with
// the 1€ filter on the camera frames' capture times before they are sent.
//
// Each new camera frame is made gray once; the detector and the landmark
// fitter both work on that one picture.
//
// Positions and sizes are camera pixels of the 320 x 240 picture, origin
// top-left, y down. Everything is set up through the constructor; the
// accessors let a host (or a test) read what the hooks did. What goes wrong
// at setup (no camera, no cascade, a destination that cannot be opened) is
// printed in one line each, and the tracker runs on without it; a
// destination that could not be opened is tried again while it runs.
class testApp : public ofBaseApp {
 public:
  // The size the camera is opened at and every detector input has.
  static constexpr int32_t camWidth = 320;
  static constexpr int32_t camHeight = 240;

  // `frames` replaces the camera the options name (a recording, a test's
  // script); `detector` replaces the cascade of the data folder. Null: the
  // program's own (options.cascade, if set, is loaded by the program at
  // start and handed in here).
  // `fitter` fits the landmarks for options.gestures (the programs load it
  // at start, LandmarkModel.h); without one every gesture report is
  // /found 0.
  explicit testApp(const TrackerOptions& options = TrackerOptions(),
                   std::unique_ptr<ofFrameSource> frames = nullptr,
                   std::unique_ptr<FaceDetector> detector = nullptr,
                   std::unique_ptr<const LandmarkFitter> fitter = nullptr);

  void setup() override;
  void update() override;
  void draw() override;

  const TrackerOptions& options() const { return options_; }
  // The marker, its target and the last face it saw.
  const FaceTracker& tracker() const { return tracker_; }
  // The faces of the newest camera frame that was searched.
  const std::vector<ofRectangle>& faces() const { return faces_; }
  // The people followed, when the options ask for any.
  const std::optional<PeopleTracker>& people() const { return people_; }
  const ofVideoGrabber& grabber() const { return grabber_; }
  // With options.gestures: the followed face's landmarks and reading on the
  // newest camera frame, if it had one.
  const std::optional<FittedFace>& fittedFace() const { return fitted_; }
  // With options.track: the faces followed by their landmarks.
  const std::optional<FaceTracks>& tracks() const { return tracks_; }
  // With people and options.gestures: the fit of each person's face on the
  // newest camera frame that gave the person one, by id.
  const std::map<int32_t, FittedFace>& personFits() const { return personFits_; }

 private:
  void openCamera();
  void openDetector();
  void openReports();
  void retryReports();
  void takeNewFrame();
  // options.track: every followed face fitted on the new frame, and the
  // faces to follow taken from them.
  void followByLandmarks();
  // A fit with its reading; nothing when it cannot be read.
  static std::optional<FittedFace> fittedFaceOf(const FaceFitter::Checked& checked);
  // The fit of faces_[index] on the newest frame: its track's, or a new one.
  std::optional<FittedFace> fitOf(size_t index);
  void fitPeople();
  // The last accepted face of the marker's target and of every person.
  std::vector<ofRectangle> followedFaces() const;
  // One line for something that happened to the frames (a camera that
  // stopped or came back, a frame the source left out).
  void tell(const ofFrameNotice& notice);
  // The draw hook's work; exceptions are draw()'s to tell.
  void drawAndReport();
  // Draw steps, in the order draw() takes them.
  void drawPictureAndFaces(const FaceTracker::Step& step) const;
  void fitFollowedFace(const FaceTracker::Step& step);
  void sendReport();
  void followPeople();
  void drawLandmarks() const;
  void drawMarker() const;
  void drawPeople() const;

  const TrackerOptions options_;
  FaceTracker tracker_{options_.tracking, {camWidth / 2.0f, camHeight / 2.0f}, 100.0f};
  std::vector<ofRectangle> faces_;
  FaceSearch search_{options_.search, camWidth, camHeight};
  // Whether faces_ came from a camera frame no draw has seen yet.
  bool facesAreNew_ = false;
  std::optional<PeopleTracker> people_;
  PeopleReport peopleReport_{camWidth, camHeight};
  std::optional<TuioReport> tuioReport_;
  std::unique_ptr<FaceDetector> detector_;
  RepeatedFailure detectionFailure_;
  // What stopped a hook's work (no memory, say): told when it first comes
  // and when it changes, not on every frame it comes back.
  RepeatedFailure updateFailure_;
  RepeatedFailure drawFailure_;
  // The newest camera frame in gray: what the detector and the fitter see.
  ofImage frameGray_;
  // Until setup: the source handed in, if any.
  std::unique_ptr<ofFrameSource> pendingFrames_;
  ofVideoGrabber grabber_;
  // The camera picture as the window draws it (none without a window, or
  // without a camera: then the picture's area shows the drawing colour).
  ofTexture picture_;
  const std::unique_ptr<const LandmarkFitter> fitter_;
  // The fitter with the check, when there is a fitter.
  std::unique_ptr<FaceFitter> faceFitter_;
  // The newest frame has not been fitted yet (with options.gestures).
  bool frameToFit_ = false;
  std::optional<FittedFace> fitted_;
  // options.track: the faces followed, each face of faces_'s track id, and
  // the newest frame's fits by track id.
  std::optional<FaceTracks> tracks_;
  std::vector<int32_t> faceIds_;
  std::map<int32_t, FittedFace> trackFits_;
  // People and options.gestures: the people's fits, and whether the newest
  // frame's are still to be made.
  std::map<int32_t, FittedFace> personFits_;
  bool peopleToFit_ = false;
  // options.smooth: the marker's face's values, each person's, and the
  // people's places and sizes, smoothed on the camera frames' times.
  std::optional<FaceSmoother> faceSmoother_;
  std::map<int32_t, FaceSmoother> personSmoothers_;
  std::optional<PeopleSmoother> peopleSmoother_;
  // The newest camera frame's capture time, in seconds of the steady clock.
  double frameSeconds_ = 0;
  const FaceReport faceReport_{camWidth, camHeight};
  // The gesture report of the newest camera frame: made when that changes,
  // sent on every draw.
  ofxOscGroup gestureBundle_;
  // Where the reports go; declared last so that they close first.
  ReportChannels report_{options_.destinations};
  ReportChannels tuio_{options_.tuioDestinations};
};
