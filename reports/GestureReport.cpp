/*
 * Builds the messages for a fitted face in two shapes. gestureReport puts /found, /score, the pose
 * and eight gestures into one bundle, one value group per message. addPersonGestures appends the
 * same values to a DatagramPacker's last item as three or four messages, each led by the person's
 * id. Addresses are shared strings made at start-up, and both shapes use the small builders below.
 */
#include "GestureReport.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

// The addresses, made once: a message copies its address, and most of these
// are too long for a std::string to keep without allocating, so a string
// made from a literal on every report would cost one allocation more each.
const std::string kFound = "/found";
const std::string kScore = "/score";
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
const std::string kPersonScore = "/faces/score";
const std::string kPersonPose = "/faces/pose";
const std::string kPersonGesture = "/faces/gesture";
const std::string kPersonRaw = "/faces/raw";

// /found, /score, the pose's three messages and the eight gestures'; /raw is
// one more.
constexpr int32_t kMessagesWithoutRaw = 13;

// One message with each value as a float argument, in the list's order.
ofxOscMessage floats(const std::string& address, std::initializer_list<float> values) {
  ofxOscMessage message;
  message.assignAddress(address);
  for (const float v : values) message.appendFloatArg(v);
  return message;
}

// Like floats, but with the int32 id as the first argument.
ofxOscMessage withId(const std::string& address, int32_t id, std::initializer_list<float> values) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendInt32Arg(id);
  for (const float v : values) message.appendFloatArg(v);
  return message;
}

// x0, y0, x1, y1, ... in camera pixels.
void appendPoints(ofxOscMessage& message, const FaceLandmarks& points) {
  // Two float arguments per point, x then y.
  for (const ofVec2f& p : points) {
    message.appendFloatArg(p.x);
    message.appendFloatArg(p.y);
  }
}

// Uses the shared /found address, not FaceReport's /face/found.
ofxOscMessage found(bool yes) {
  ofxOscMessage message;
  message.assignAddress(kFound);
  message.appendInt32Arg(yes ? 1 : 0);
  return message;
}

}  // namespace

ofxOscGroup gestureReport(const std::optional<FittedFace>& face, bool withRaw) {
  ofxOscGroup report;
  // Reserves exactly what follows: 1 message without a face, otherwise 13, or 14 with /raw.
  report.reserveMessages(!face ? 1 : withRaw ? kMessagesWithoutRaw + 1 : kMessagesWithoutRaw);
  report.addMessage(found(face.has_value()));
  if (!face) return report;
  report.addMessage(floats(kScore, {face->score}));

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
    appendPoints(raw, face->landmarks);
    report.addMessage(std::move(raw));
  }
  return report;
}

// Every message goes in through addToItem, so these join the item the caller opened last, its
// /faces/face, and a split keeps them in the same bundle. With no item yet, the first one opens a
// new item.
void addPersonGestures(DatagramPacker& packer, int32_t id, const FittedFace& face, bool withRaw) {
  const FacePose& pose = face.reading.pose;
  const FaceGestures& g = face.reading.gestures;
  packer.addToItem(withId(kPersonScore, id, {face.score}));
  // The pose's six values travel in one message here, where gestureReport uses three.
  packer.addToItem(withId(kPersonPose, id, {pose.position.x, pose.position.y, pose.scale, pose.pitch, pose.yaw, pose.roll}));
  packer.addToItem(withId(kPersonGesture, id,
                          {g.mouthWidth, g.mouthHeight, g.eyebrowLeft, g.eyebrowRight, g.eyeLeft, g.eyeRight, g.jaw,
                           g.nostrils}));
  if (withRaw) {
    // Starts with the id alone; the points follow.
    ofxOscMessage raw = withId(kPersonRaw, id, {});
    appendPoints(raw, face.landmarks);
    packer.addToItem(std::move(raw));
  }
}
