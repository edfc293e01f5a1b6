#include "testApp.h"

#include <GL/gl.h>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ofAppRunner.h"
#include "ofCameraSource.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofxOscMessage.h"

namespace {

void outline(const ofRectangle& r) { ofRect(r.x, r.y, r.width, r.height); }

}  // namespace

void testApp::setup() {
  ofSetFrameRate(30);
  faceFinder.loadClassifier("haarcascade_frontalface_default.xml");
  if (options.cameraPath.empty()) {
    grabber.setDeviceID(options.cameraIndex);
  } else {
    grabber.setFrameSource(std::make_unique<ofCameraSource>(options.cameraPath));
  }
  // Without a window there is no GL context for a texture.
  grabber.initGrabber(camWidth, camHeight, !options.noWindow);
  openReportChannels();
}

void testApp::openReportChannels() {
  reportSenders.clear();
  for (const ReportDestination& destination : options.destinations) {
    ofxOscSender& sender = reportSenders.emplace_back();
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
  grabber.grabFrame();
  if (!grabber.isFrameNew()) return;
  frameImage.setFromPixels(grabber.getPixels(), camWidth, camHeight, OF_IMAGE_COLOR, true);
  faceFinder.findHaarObjects(frameImage, 0, 0);
}

void testApp::draw() {
  const FaceTracker::Step step = trackFaces();
  if (!options.noWindow) drawPictureAndFaces(step);
  // The report carries the marker as it is drawn in this frame.
  sendReport();
  if (!options.noWindow) drawMarker();
}

FaceTracker::Step testApp::trackFaces() {
  std::vector<ofRectangle> faces;
  faces.reserve(faceFinder.foundRegions.size());
  for (const ofxCvRegion& region : faceFinder.foundRegions) faces.push_back(region.boundingBox);
  return tracker.step(faces);
}

void testApp::drawPictureAndFaces(const FaceTracker::Step& step) {
  glScalef(2, 2, 1);
  // White (as the previous draw left it): the picture shows unaltered.
  grabber.draw(0, 0);
  ofNoFill();
  ofSetColor(100, 100, 100);
  for (const ofxCvRegion& region : faceFinder.foundRegions) {
    glLineWidth(1);
    outline(region.boundingBox);
  }
  ofSetColor(100, 255, 100);
  if (step.accepted) {
    glLineWidth(7);
    outline(faceFinder.foundRegions[step.chosen].boundingBox);
  }
}

void testApp::sendReport() {
  // Worked out in double precision and rounded to a float once.
  sendValue("/face/x", static_cast<double>(smoothPos.x) / camWidth - 0.5);
  sendValue("/face/y", static_cast<double>(smoothPos.y) / camHeight - 0.5);
  sendValue("/face/size", static_cast<double>(smoothSize) / camWidth);
  if (options.reportFound) sendValue("/face/found", static_cast<int32_t>(tracker.isFound() ? 1 : 0));
}

void testApp::sendValue(const char* address, double value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(static_cast<float>(value));
  // Each destination gets its own datagram, in report order.
  for (ofxOscSender& sender : reportSenders) sender.transmitMessage(message);
}

void testApp::sendValue(const char* address, int32_t value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendInt32Arg(value);
  for (ofxOscSender& sender : reportSenders) sender.transmitMessage(message);
}

void testApp::drawMarker() {
  glLineWidth(3);
  ofSetColor(100, 100, 255);
  ofRect(smoothPos.x - smoothSize / 2, smoothPos.y - smoothSize / 2, smoothSize, smoothSize);
  ofSetColor(255, 255, 255);
}
