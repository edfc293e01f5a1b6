#include "GestureReport.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

ofxOscMessage floats(const std::string& address, std::initializer_list<float> values) {
  ofxOscMessage message;
  message.assignAddress(address);
  for (const float v : values) message.appendFloatArg(v);
  return message;
}

ofxOscMessage found(bool yes) {
  ofxOscMessage message;
  message.assignAddress("/found");
  message.appendInt32Arg(yes ? 1 : 0);
  return message;
}

}  // namespace

ofxOscGroup gestureReport(const std::optional<FittedFace>& face, bool withRaw) {
  ofxOscGroup report;
  report.addMessage(found(face.has_value()));
  if (!face) return report;

  const FacePose& pose = face->reading.pose;
  const FaceGestures& g = face->reading.gestures;
  report.addMessage(floats("/pose/position", {pose.position.x, pose.position.y}));
  report.addMessage(floats("/pose/scale", {pose.scale}));
  report.addMessage(floats("/pose/orientation", {pose.pitch, pose.yaw, pose.roll}));
  report.addMessage(floats("/gesture/mouth/width", {g.mouthWidth}));
  report.addMessage(floats("/gesture/mouth/height", {g.mouthHeight}));
  report.addMessage(floats("/gesture/eyebrow/left", {g.eyebrowLeft}));
  report.addMessage(floats("/gesture/eyebrow/right", {g.eyebrowRight}));
  report.addMessage(floats("/gesture/eye/left", {g.eyeLeft}));
  report.addMessage(floats("/gesture/eye/right", {g.eyeRight}));
  report.addMessage(floats("/gesture/jaw", {g.jaw}));
  report.addMessage(floats("/gesture/nostrils", {g.nostrils}));
  if (withRaw) {
    ofxOscMessage raw;
    raw.assignAddress("/raw");
    for (const ofVec2f& p : face->landmarks) {
      raw.appendFloatArg(p.x);
      raw.appendFloatArg(p.y);
    }
    report.addMessage(std::move(raw));
  }
  return report;
}
