/*
 * Turns a marker given in camera pixels into the three /face messages, and builds /face/found as
 * an int32 1 or 0.
 */
#include "FaceReport.h"

namespace {

ofxOscMessage withFloat(const char* address, double value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(static_cast<float>(value));
  return message;
}

}  // namespace

FaceReport::FaceReport(int32_t pictureWidth, int32_t pictureHeight) : width_(pictureWidth), height_(pictureHeight) {}

std::array<ofxOscMessage, 3> FaceReport::marker(ofVec2f centre, float side) const {
  // E.g. in a 320-wide picture, a centre x of 160 gives 0 and a side of 100 gives 0.3125.
  return {withFloat("/face/x", static_cast<double>(centre.x) / width_ - 0.5),
          withFloat("/face/y", static_cast<double>(centre.y) / height_ - 0.5),
          withFloat("/face/size", static_cast<double>(side) / width_)};
}

ofxOscMessage FaceReport::found(bool found) {
  ofxOscMessage message;
  message.assignAddress("/face/found");
  message.appendInt32Arg(found ? 1 : 0);
  return message;
}
