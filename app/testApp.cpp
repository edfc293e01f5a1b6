#include "testApp.h"

#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>

#include "HaarFaceDetector.h"
#include "ofAppRunner.h"
#include "ofCameraSource.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofxOscMessage.h"

namespace {

void outline(const ofRectangle& r) { ofRect(r.x, r.y, r.width, r.height); }

ofxOscMessage messageWith(const char* address, float value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(value);
  return message;
}

// TUIO's source: this program at this machine.
std::string tuioSource() {
  char host[HOST_NAME_MAX + 1] = "";
  if (gethostname(host, sizeof host) != 0) host[0] = '\0';
  host[HOST_NAME_MAX] = '\0';
  return std::string("facetracker@") + (host[0] != '\0' ? host : "localhost");
}

PeopleTracker::Limits peopleLimits(const TrackerOptions& options) {
  PeopleTracker::Limits limits;
  limits.maxStep = options.tracking.maxStep;
  limits.maxSizeStep = options.tracking.maxSizeStep;
  limits.gate = options.tracking.gate;
  limits.lostAfter = options.tracking.lostAfter;
  limits.maxPeople = options.peopleFollowed();
  return limits;
}

}  // namespace

testApp::testApp(const TrackerOptions& options, std::unique_ptr<ofFrameSource> frames,
                 std::unique_ptr<FaceDetector> detector, std::unique_ptr<const LandmarkFitter> fitter)
    : options_(options),
      detector_(std::move(detector)),
      pendingFrames_(std::move(frames)),
      fitter_(std::move(fitter)) {
  if (options_.peopleFollowed() > 0) people_.emplace(peopleLimits(options_));
  if (!options_.tuioDestinations.empty()) tuioReport_.emplace(tuioSource(), camWidth, camHeight);
}

void testApp::setup() {
  ofSetFrameRate(static_cast<float>(options_.fps));
  openDetector();
  openCamera();
  report_.open();
  tuio_.open();
}

void testApp::openDetector() {
  if (detector_) return;
  auto haar = std::make_unique<HaarFaceDetector>();
  if (!haar->load("haarcascade_frontalface_default.xml")) {
    // Not a log line: it shows whatever the log level.
    std::printf("Could not load Haar cascade: %s\n", haar->cascadePath().c_str());
    std::fflush(stdout);
  }
  detector_ = std::move(haar);
}

void testApp::openCamera() {
  if (pendingFrames_) {
    grabber_.setFrameSource(std::move(pendingFrames_));
  } else if (!options_.cameraPath.empty()) {
    grabber_.setFrameSource(std::make_unique<ofCameraSource>(options_.cameraPath));
  } else {
    grabber_.setDeviceID(options_.cameraIndex);
  }
  if (!grabber_.initGrabber(camWidth, camHeight)) {
    ofLog(OF_LOG_ERROR, "error allocating a video device");
    ofLog(OF_LOG_ERROR, "please check your camera with AMCAP or other software");
    return;
  }
  // Without a window there is no GL context for a texture.
  if (!options_.noWindow) {
    picture_.allocate(camWidth, camHeight);
    picture_.loadData(grabber_.getPixels(), camWidth, camHeight);
  }
}

void testApp::update() {
  report_.retry();
  tuio_.retry();
  grabber_.grabFrame();
  if (grabber_.isFrameNew()) takeNewFrame();
  for (const ofFrameNotice& notice : grabber_.takeSourceNotices()) tellLeftOut(notice);
  tellCameraChanges();
}

void testApp::tellCameraChanges() {
  // Returns first: a return counted has its stop counted too.
  const int returns = grabber_.resumeCount();
  const int stops = grabber_.stopCount();
  if (stops > cameraStopsTold_) {
    cameraStopsTold_ = stops;
    ofLog(OF_LOG_WARNING, "ofVideoGrabber: the camera stopped delivering frames");
  }
  if (returns > cameraReturnsTold_) {
    cameraReturnsTold_ = returns;
    // A warning too: it closes the one above, and shows wherever that shows.
    ofLog(OF_LOG_WARNING, "ofVideoGrabber: the camera delivers frames again");
  }
}

void testApp::tellLeftOut(const ofFrameNotice& notice) {
  switch (notice.kind) {
    case ofFrameNotice::Kind::missing:
      if (notice.first == notice.last) {
        ofLog(OF_LOG_WARNING, "the recording has no frame %s; playing on without it", notice.first.c_str());
      } else {
        ofLog(OF_LOG_WARNING, "the recording has no frames %s to %s; playing on without them", notice.first.c_str(),
              notice.last.c_str());
      }
      break;
    case ofFrameNotice::Kind::unreadable:
      ofLog(OF_LOG_WARNING, "cannot read the frame %s; playing on without it", notice.first.c_str());
      break;
    case ofFrameNotice::Kind::tooLarge:
      ofLog(OF_LOG_WARNING, "the frame %s is %ld x %ld pixels, more than %ld a side or %ld in all; playing on without it",
            notice.first.c_str(), notice.width, notice.height, ofMaxFrameSide, ofMaxFramePixels);
      break;
  }
}

void testApp::takeNewFrame() {
  if (picture_.isAllocated()) picture_.loadData(grabber_.getPixels(), camWidth, camHeight);
  frameImage_.setFromPixels(grabber_.getPixels(), camWidth, camHeight, OF_IMAGE_COLOR, true);
  faces_ = detector_->detect(frameImage_, search_.next(faces_, followedFaces()));
  facesAreNew_ = true;
  if (!detector_->lastError().empty()) ofLog(OF_LOG_ERROR, "%s", detector_->lastError().c_str());
  // The gesture report describes the newest frame: nothing until its face
  // is accepted and fitted.
  frameToFit_ = options_.gestures;
  fitted_.reset();
}

std::vector<ofRectangle> testApp::followedFaces() const {
  std::vector<ofRectangle> followed;
  if (tracker_.isFound()) {
    const float side = tracker_.targetSize;
    followed.emplace_back(tracker_.targetPos.x - side / 2, tracker_.targetPos.y - side / 2, side, side);
  }
  if (people_) {
    for (const PeopleTracker::Person& person : people_->people()) followed.push_back(person.face);
  }
  return followed;
}

void testApp::draw() {
  const FaceTracker::Step step = tracker_.step(faces_);
  // Once per camera frame, on the first draw that accepts its face.
  if (frameToFit_ && step.accepted) fitFollowedFace(step);
  if (!options_.noWindow) drawPictureAndFaces(step);
  // The report carries the marker as it is drawn in this frame.
  sendReport();
  // After the face report and the gesture bundle: the people's.
  followPeople();
  if (!options_.noWindow) {
    drawMarker();
    drawPeople();
    drawLandmarks();
  }
}

void testApp::fitFollowedFace(const FaceTracker::Step& step) {
  frameToFit_ = false;
  if (!fitter_) return;
  // The pixels are only read.
  const cv::Mat rgb(camHeight, camWidth, CV_8UC3, const_cast<unsigned char*>(frameImage_.getPixels()));
  cv::Mat gray;
  cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  const std::optional<FaceLandmarks> points = fitter_->fit(gray, faces_[step.chosen]);
  if (!points) return;
  const std::optional<FaceReading> reading = readFace(*points, camWidth, camHeight);
  if (reading) fitted_ = FittedFace{*points, *reading};
}

void testApp::drawPictureAndFaces(const FaceTracker::Step& step) const {
  glScalef(2, 2, 1);
  // White (as the previous draw left it): the picture shows unaltered.
  picture_.draw(0, 0, camWidth, camHeight);
  ofNoFill();
  ofSetColor(100, 100, 100);
  for (const ofRectangle& face : faces_) {
    glLineWidth(1);
    outline(face);
  }
  ofSetColor(100, 255, 100);
  if (step.accepted) {
    glLineWidth(7);
    outline(faces_[step.chosen]);
  }
}

void testApp::sendReport() {
  const ofVec2f& marker = tracker_.smoothPos;
  // Worked out in double precision and rounded to a float once.
  // Each destination gets its own datagram per message, in report order.
  report_.send(messageWith("/face/x", static_cast<float>(static_cast<double>(marker.x) / camWidth - 0.5)));
  report_.send(messageWith("/face/y", static_cast<float>(static_cast<double>(marker.y) / camHeight - 0.5)));
  report_.send(messageWith("/face/size", static_cast<float>(static_cast<double>(tracker_.smoothSize) / camWidth)));
  if (options_.reportFound) {
    ofxOscMessage found;
    found.assignAddress("/face/found");
    found.appendInt32Arg(tracker_.isFound() ? 1 : 0);
    report_.send(found);
  }
  if (options_.gestures) report_.send(gestureReport(fitted_, options_.rawLandmarks));
}

void testApp::followPeople() {
  if (!people_) return;
  // A draw without a new frame sees the same faces again, as the single
  // tracker does; only a new frame can confirm a new person.
  const PeopleTracker::Step step = people_->step(faces_, facesAreNew_);
  facesAreNew_ = false;
  if (options_.faces > 0) {
    report_.send(peopleReport_.next(people_->people(), step));
  }
  if (tuioReport_) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const TuioReport::Bundles bundles = tuioReport_->next(people_->people(), seconds);
    tuio_.send(bundles.cursors);
    tuio_.send(bundles.blobs);
  }
}

void testApp::drawLandmarks() const {
  if (!fitted_) return;
  // On top of everything, 3 window pixels square; the colour left white.
  ofFill();
  ofSetColor(255, 210, 0);
  for (const ofVec2f& p : fitted_->landmarks) ofRect(p.x - 0.75f, p.y - 0.75f, 1.5f, 1.5f);
  ofNoFill();
  ofSetColor(255, 255, 255);
}

void testApp::drawMarker() const {
  const ofVec2f& marker = tracker_.smoothPos;
  const float side = tracker_.smoothSize;
  glLineWidth(3);
  ofSetColor(100, 100, 255);
  ofRect(marker.x - side / 2, marker.y - side / 2, side, side);
  ofSetColor(255, 255, 255);
}

void testApp::drawPeople() const {
  if (!people_) return;
  glLineWidth(2);
  ofSetColor(255, 180, 0);
  for (const PeopleTracker::Person& person : people_->people()) {
    const float half = person.side / 2;
    ofRect(person.centre.x - half, person.centre.y - half, person.side, person.side);
    // The id just outside the marker's top-right corner.
    ofDrawBitmapString(std::to_string(person.id), person.centre.x + half + 2, person.centre.y - half + 6);
  }
  ofSetColor(255, 255, 255);
}
