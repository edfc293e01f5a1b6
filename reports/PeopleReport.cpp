/*
 * Numbers each draw, then fills a DatagramPacker. /faces/frame and /faces/alive go in as heads, so
 * they are repeated in every split bundle. Then come an item per entered or left id and a
 * /faces/face item per person, to which addPersonGestures adds the face's fit.
 */
#include "PeopleReport.h"

#include <limits>
#include <utility>

#include "DatagramPacker.h"
#include "GestureReport.h"
#include "ofxOscMessage.h"

namespace {

ofxOscMessage withId(const char* address, int32_t id) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendInt32Arg(id);
  return message;
}

}  // namespace

PeopleReport::PeopleReport(int32_t pictureWidth, int32_t pictureHeight)
    : width_(pictureWidth), height_(pictureHeight) {}

std::vector<ofxOscGroup> PeopleReport::next(const std::vector<PeopleTracker::Person>& people,
                                            const PeopleTracker::Step& step,
                                            const std::vector<const FittedFace*>& faces, bool withRaw) {
  // Gives 1 on the first call because frame_ begins at 0, and goes back to 1 at the int32 maximum
  // instead of overflowing.
  frame_ = frame_ == std::numeric_limits<int32_t>::max() ? 1 : frame_ + 1;
  DatagramPacker packer;
  packer.reserve(2 + step.entered.size() + step.left.size() + people.size());
  packer.addHead(withId("/faces/frame", frame_));

  ofxOscMessage alive;
  alive.assignAddress("/faces/alive");
  for (const PeopleTracker::Person& person : people) alive.appendInt32Arg(person.id);
  packer.addHead(std::move(alive));

  for (const int32_t id : step.entered) packer.addItem(withId("/faces/enter", id));
  for (const int32_t id : step.left) packer.addItem(withId("/faces/leave", id));

  for (size_t i = 0; i < people.size(); ++i) {
    const PeopleTracker::Person& person = people[i];
    ofxOscMessage face = withId("/faces/face", person.id);
    // E.g. a centre x of 240 in a 320-wide picture gives 240 / 320 - 0.5 = 0.25.
    face.appendFloatArg(static_cast<float>(static_cast<double>(person.centre.x) / width_ - 0.5));
    face.appendFloatArg(static_cast<float>(static_cast<double>(person.centre.y) / height_ - 0.5));
    face.appendFloatArg(static_cast<float>(static_cast<double>(person.side) / width_));
    packer.addItem(std::move(face));
    // faces is matched to people by index; a shorter list or a null entry leaves the person with
    // its /faces/face alone.
    if (i < faces.size() && faces[i] != nullptr) addPersonGestures(packer, person.id, *faces[i], withRaw);
  }
  return std::move(packer).bundles();
}
