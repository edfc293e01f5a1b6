#include "testApp.h"

#include <GL/gl.h>
#include <cstdio>
#include <opencv2/imgproc.hpp>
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

}  // namespace

testApp::testApp(const TrackerOptions& options, std::unique_ptr<ofFrameSource> frames,
                 std::unique_ptr<FaceDetector> detector, std::unique_ptr<const LandmarkFitter> fitter)
    : options_(options),
      detector_(std::move(detector)),
      pendingFrames_(std::move(frames)),
      fitter_(std::move(fitter)) {}

void testApp::setup() {
  ofSetFrameRate(30);
  openDetector();
  openCamera();
  openReportChannels();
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

void testApp::openReportChannels() {
  reportSenders_.clear();
  for (const ReportDestination& destination : options_.destinations) {
    ofxOscSender& sender = reportSenders_.emplace_back();
    // The address the command line resolved, else the name as given.
    const std::string& target = destination.address.empty() ? destination.host : destination.address;
    try {
      sender.openTarget(target, destination.port, ofxOscSender::Broadcast::allowed);
    } catch (const std::exception& e) {
      // Tracking is still worth showing without the report: run on, closed.
      std::string reason = e.what();
      if (!reason.empty() && reason.back() == '\n') reason.pop_back();
      ofLog(OF_LOG_ERROR, "cannot send the face report to %s:%d: %s", destination.host.c_str(),
            static_cast<int>(destination.port), reason.c_str());
    }
  }
}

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
  if (!detector_->lastError().empty()) ofLog(OF_LOG_ERROR, "%s", detector_->lastError().c_str());
  // The gesture report describes the newest frame: nothing until its face
  // is accepted and fitted.
  frameToFit_ = options_.gestures;
  fitted_.reset();
}

void testApp::draw() {
  const FaceTracker::Step step = tracker_.step(faces_);
  // Once per camera frame, on the first draw that accepts its face.
  if (frameToFit_ && step.accepted) fitFollowedFace(step);
  if (!options_.noWindow) drawPictureAndFaces(step);
  // The report carries the marker as it is drawn in this frame.
  sendReport();
  if (!options_.noWindow) {
    drawMarker();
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
  sendToAll(messageWith("/face/x", static_cast<float>(static_cast<double>(marker.x) / camWidth - 0.5)));
  sendToAll(messageWith("/face/y", static_cast<float>(static_cast<double>(marker.y) / camHeight - 0.5)));
  sendToAll(messageWith("/face/size", static_cast<float>(static_cast<double>(tracker_.smoothSize) / camWidth)));
  if (options_.reportFound) {
    ofxOscMessage found;
    found.assignAddress("/face/found");
    found.appendInt32Arg(tracker_.isFound() ? 1 : 0);
    sendToAll(found);
  }
  if (options_.gestures) {
    const ofxOscGroup gestures = gestureReport(fitted_, options_.rawLandmarks);
    for (ofxOscSender& sender : reportSenders_) sender.transmitBundle(gestures);
  }
}

void testApp::sendToAll(const ofxOscMessage& message) {
  // Each destination gets its own datagram, in report order.
  for (ofxOscSender& sender : reportSenders_) sender.transmitMessage(message);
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
