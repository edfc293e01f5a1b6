#include "testApp.h"

#include <GL/gl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <exception>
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

// Opens one sender per destination, in order; one that cannot be opened is
// said in one line and left closed, and the others still send.
std::vector<ofxOscSender> openSenders(const std::vector<ReportDestination>& destinations, const char* what) {
  std::vector<ofxOscSender> senders;
  for (const ReportDestination& destination : destinations) {
    ofxOscSender& sender = senders.emplace_back();
    // The address the command line resolved, else the name as given.
    const std::string& target = destination.address.empty() ? destination.host : destination.address;
    try {
      sender.openTarget(target, destination.port, ofxOscSender::Broadcast::allowed);
    } catch (const std::exception& e) {
      // Tracking is still worth showing without the report: run on, closed.
      std::string reason = e.what();
      if (!reason.empty() && reason.back() == '\n') reason.pop_back();
      ofLog(OF_LOG_ERROR, "cannot send %s to %s:%d: %s", what, destination.host.c_str(),
            static_cast<int>(destination.port), reason.c_str());
    }
  }
  return senders;
}

}  // namespace

testApp::testApp(const TrackerOptions& options, std::unique_ptr<ofFrameSource> frames,
                 std::unique_ptr<FaceDetector> detector)
    : options_(options), detector_(std::move(detector)), pendingFrames_(std::move(frames)) {
  if (options_.peopleFollowed() > 0) people_.emplace(peopleLimits(options_));
  if (!options_.tuioDestinations.empty()) tuioReport_.emplace(tuioSource(), camWidth, camHeight);
}

void testApp::setup() {
  ofSetFrameRate(30);
  openDetector();
  openCamera();
  openReportChannels();
  openTuioChannels();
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

void testApp::openReportChannels() { reportSenders_ = openSenders(options_.destinations, "the face report"); }

void testApp::openTuioChannels() { tuioSenders_ = openSenders(options_.tuioDestinations, "TUIO"); }

void testApp::update() {
  grabber_.grabFrame();
  if (grabber_.isFrameNew()) takeNewFrame();
  if (grabber_.hasStoppedDelivering() && !cameraStopReported_) {
    cameraStopReported_ = true;
    ofLog(OF_LOG_WARNING, "ofVideoGrabber: the camera stopped delivering frames");
  }
}

void testApp::takeNewFrame() {
  if (picture_.isAllocated()) picture_.loadData(grabber_.getPixels(), camWidth, camHeight);
  frameImage_.setFromPixels(grabber_.getPixels(), camWidth, camHeight, OF_IMAGE_COLOR, true);
  faces_ = detector_->detect(frameImage_);
  facesAreNew_ = true;
  if (!detector_->lastError().empty()) ofLog(OF_LOG_ERROR, "%s", detector_->lastError().c_str());
}

void testApp::draw() {
  const FaceTracker::Step step = tracker_.step(faces_);
  if (!options_.noWindow) drawPictureAndFaces(step);
  // The report carries the marker as it is drawn in this frame.
  sendReport();
  followPeople();
  if (!options_.noWindow) {
    drawMarker();
    drawPeople();
  }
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
  sendToAll(messageWith("/face/x", static_cast<float>(static_cast<double>(marker.x) / camWidth - 0.5)));
  sendToAll(messageWith("/face/y", static_cast<float>(static_cast<double>(marker.y) / camHeight - 0.5)));
  sendToAll(messageWith("/face/size", static_cast<float>(static_cast<double>(tracker_.smoothSize) / camWidth)));
  if (options_.reportFound) {
    ofxOscMessage found;
    found.assignAddress("/face/found");
    found.appendInt32Arg(tracker_.isFound() ? 1 : 0);
    sendToAll(found);
  }
}

void testApp::sendToAll(const ofxOscMessage& message) {
  // Each destination gets its own datagram, in report order.
  for (ofxOscSender& sender : reportSenders_) sender.transmitMessage(message);
}

void testApp::followPeople() {
  if (!people_) return;
  // A draw without a new frame sees the same faces again, as the single
  // tracker does; only a new frame can confirm a new person.
  const PeopleTracker::Step step = people_->step(faces_, facesAreNew_);
  facesAreNew_ = false;
  if (options_.faces > 0) {
    const ofxOscGroup bundle = peopleReport_.next(people_->people(), step);
    for (ofxOscSender& sender : reportSenders_) sender.transmitBundle(bundle);
  }
  if (tuioReport_) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const TuioReport::Bundles bundles = tuioReport_->next(people_->people(), seconds);
    for (ofxOscSender& sender : tuioSenders_) {
      sender.transmitBundle(bundles.cursors);
      sender.transmitBundle(bundles.blobs);
    }
  }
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
