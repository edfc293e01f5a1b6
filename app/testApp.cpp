#include "testApp.h"

#include <GL/gl.h>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "ofAppRunner.h"
#include "ofCameraSource.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofxOscMessage.h"

namespace {

// A face is accepted when its centre and size lie within 10 pixels, in the
// four dimensions together, of the previous draw's widest face.
constexpr double gateSquared = 100.0;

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
  grabber.initGrabber(camWidth, camHeight, true);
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
  glScalef(2, 2, 1);
  // White (as the previous draw left it): the picture shows unaltered.
  grabber.draw(0, 0);
  ofNoFill();

  const int bestIndex = drawFacesAndPickTheWidest();
  ofSetColor(100, 255, 100);
  if (bestIndex != -1) gateAndAccept(bestIndex);

  stepMarker();
  // The report carries the marker as it is drawn in this frame.
  sendReport();
  drawMarker();
  ofSetColor(255, 255, 255);
}

int testApp::drawFacesAndPickTheWidest() {
  ofSetColor(100, 100, 100);
  int bestIndex = -1;
  int bestWidth = 0;
  for (size_t i = 0; i < faceFinder.foundRegions.size(); ++i) {
    const ofRectangle r = faceFinder.foundRegions[i].boundingBox;
    glLineWidth(1);
    outline(r);
    // Strictly wider: among equal widths the first wins, and width 0 never.
    if (r.width > static_cast<float>(bestWidth)) {
      bestWidth = static_cast<int>(r.width);
      bestIndex = static_cast<int>(i);
    }
  }
  return bestIndex;
}

void testApp::gateAndAccept(int bestIndex) {
  const ofRectangle cur = faceFinder.foundRegions[bestIndex].boundingBox;
  const ofPoint c1 = cur.getCenter();
  const ofPoint c0 = lastFace.getCenter();
  const double dx = static_cast<double>(c0.x) - c1.x;
  const double dy = static_cast<double>(c0.y) - c1.y;
  const double dw = static_cast<double>(lastFace.width) - cur.width;
  const double dh = static_cast<double>(lastFace.height) - cur.height;
  if (dx * dx + dy * dy + dw * dw + dh * dh < gateSquared) {
    targetPos = ofVec2f(c1.x, c1.y);
    targetSize = cur.width;
    glLineWidth(7);
    outline(cur);
  }
  lastFace = cur;
}

void testApp::stepMarker() {
  ofVec2f step = targetPos - smoothPos;
  const float length = step.length();
  if (length > maxStep) step *= maxStep / length;
  smoothPos += step;

  float sizeStep = targetSize - smoothSize;
  const float sizeChange = std::fabs(sizeStep);
  if (sizeChange > maxSizeStep) sizeStep = (maxSizeStep / sizeChange) * sizeStep;
  smoothSize += sizeStep;
}

void testApp::sendReport() {
  // Worked out in double precision and rounded to a float once.
  sendValue("/face/x", static_cast<double>(smoothPos.x) / camWidth - 0.5);
  sendValue("/face/y", static_cast<double>(smoothPos.y) / camHeight - 0.5);
  sendValue("/face/size", static_cast<double>(smoothSize) / camWidth);
}

void testApp::sendValue(const char* address, double value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(static_cast<float>(value));
  // Each destination gets its own datagram, in report order.
  for (ofxOscSender& sender : reportSenders) sender.transmitMessage(message);
}

void testApp::drawMarker() {
  glLineWidth(3);
  ofSetColor(100, 100, 255);
  ofRect(smoothPos.x - smoothSize / 2, smoothPos.y - smoothSize / 2, smoothSize, smoothSize);
}
