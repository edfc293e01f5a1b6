#include "GestureReport.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// The addresses, made once: a message copies its address, and most of these
// are too long for a std::string to keep without allocating, so a string
// made from a literal on every report would cost one allocation more each.
const std::string kFound = "/found";
const std::string kPosition = "/pose/position";
const std::string kScale = "/pose/scale";
const std::string kOrientation = "/pose/orientation";
const std::string kMouthWidth = "/gesture/mouth/width";
const std::string kMouthHeight = "/gesture/mouth/height";
const std::string kEyebrowLeft = "/gesture/eyebrow/left";
const std::string kEyebrowRight = "/gesture/eyebrow/right";
const std::string kEyeLeft = "/gesture/eye/left";
const std::string kEyeRight = "/gesture/eye/right";
const std::string kJaw = "/gesture/jaw";
const std::string kNostrils = "/gesture/nostrils";
const std::string kRaw = "/raw";

// /found, the pose's three messages and the eight gestures'; /raw is one more.
constexpr int32_t kMessagesWithoutRaw = 12;

ofxOscMessage floats(const std::string& address, std::initializer_list<float> values) {
  ofxOscMessage message;
  message.assignAddress(address);
  for (const float v : values) message.appendFloatArg(v);
  return message;
}

ofxOscMessage found(bool yes) {
  ofxOscMessage message;
  message.assignAddress(kFound);
  message.appendInt32Arg(yes ? 1 : 0);
  return message;
}

}  // namespace

ofxOscGroup gestureReport(const std::optional<FittedFace>& face, bool withRaw) {
  ofxOscGroup report;
  report.reserveMessages(!face ? 1 : withRaw ? kMessagesWithoutRaw + 1 : kMessagesWithoutRaw);
  report.addMessage(found(face.has_value()));
  if (!face) return report;

  const FacePose& pose = face->reading.pose;
  const FaceGestures& g = face->reading.gestures;
  report.addMessage(floats(kPosition, {pose.position.x, pose.position.y}));
  report.addMessage(floats(kScale, {pose.scale}));
  report.addMessage(floats(kOrientation, {pose.pitch, pose.yaw, pose.roll}));
  report.addMessage(floats(kMouthWidth, {g.mouthWidth}));
  report.addMessage(floats(kMouthHeight, {g.mouthHeight}));
  report.addMessage(floats(kEyebrowLeft, {g.eyebrowLeft}));
  report.addMessage(floats(kEyebrowRight, {g.eyebrowRight}));
  report.addMessage(floats(kEyeLeft, {g.eyeLeft}));
  report.addMessage(floats(kEyeRight, {g.eyeRight}));
  report.addMessage(floats(kJaw, {g.jaw}));
  report.addMessage(floats(kNostrils, {g.nostrils}));
  if (withRaw) {
    ofxOscMessage raw;
    raw.assignAddress(kRaw);
    for (const ofVec2f& p : face->landmarks) {
      raw.appendFloatArg(p.x);
      raw.appendFloatArg(p.y);
    }
    report.addMessage(std::move(raw));
  }
  return report;
}
