/*
 * Makes each draw's TUIO cursor and blob frames. Two DatagramPackers, each with source and alive
 * as heads and fseq as tail, get one set item per person. motionOf looks a person up in motions_,
 * the previous draw's motions sorted by id. next builds this draw's list in nextMotions_ and then
 * swaps the two, so a person's history lasts only while they stay in people.
 */
#include "TuioReport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "DatagramPacker.h"
#include "ofxOscMessage.h"

namespace {

ofxOscMessage command(const char* profile, const char* name) {
  ofxOscMessage message;
  message.assignAddress(profile);
  message.appendStringArg(name);
  return message;
}

constexpr const char* kCursors = "/tuio/2Dcur";
constexpr const char* kBlobs = "/tuio/2Dblb";

// Every bundle of a profile's frame starts with "source" and the whole
// "alive" list and ends with the frame's "fseq": TUIO 1.1 clients merge a
// frame sent as several bundles by its fseq.
DatagramPacker begun(const char* profile, const std::string& source, const std::vector<PeopleTracker::Person>& people,
                     int32_t fseq) {
  DatagramPacker packer;
  packer.reserve(3 + people.size());  // source, alive, a set each, fseq
  ofxOscMessage sourceMessage = command(profile, "source");
  sourceMessage.appendStringArg(source);
  packer.addHead(std::move(sourceMessage));
  ofxOscMessage alive = command(profile, "alive");
  for (const PeopleTracker::Person& person : people) alive.appendInt32Arg(person.id);
  packer.addHead(std::move(alive));
  ofxOscMessage frame = command(profile, "fseq");
  frame.appendInt32Arg(fseq);
  // As the tail, fseq closes every bundle the packer makes.
  packer.setTail(std::move(frame));
  return packer;
}

void appendFloats(ofxOscMessage& message, std::initializer_list<double> values) {
  for (const double v : values) message.appendFloatArg(static_cast<float>(v));
}

}  // namespace

TuioReport::TuioReport(std::string source, int32_t pictureWidth, int32_t pictureHeight)
    : source_(std::move(source)), width_(pictureWidth), height_(pictureHeight) {}

TuioReport::Motion TuioReport::motionOf(const PeopleTracker::Person& person, const double x, const double y,
                                        const double frameSeconds, const bool newFrame) const {
  Motion now;
  now.id = person.id;
  now.x = x;
  now.y = y;
  now.seconds = frameSeconds;
  // Binary search by id; motions_ is filled in people's order, so this relies on people coming
  // ascending by id.
  const auto before = std::lower_bound(motions_.begin(), motions_.end(), person.id,
                                       [](const Motion& m, int32_t id) { return m.id < id; });
  if (before == motions_.end() || before->id != person.id) return now;  // a first draw: at rest
  // The same frame again: the motion as of the last new one.
  if (!newFrame || frameSeconds == before->seconds) return *before;
  // The time went back (or is no number): the source started over.
  if (!(frameSeconds > before->seconds)) return now;
  // Positive here, since equal and earlier times returned above. E.g. x going from 0.40 to 0.43
  // over 0.1 s gives vx 0.3 per second.
  const double elapsed = frameSeconds - before->seconds;
  now.vx = (now.x - before->x) / elapsed;
  now.vy = (now.y - before->y) / elapsed;
  now.speed = std::hypot(now.vx, now.vy);
  // Measured against the last new frame's speed, which is 0 after a first draw.
  now.acceleration = (now.speed - before->speed) / elapsed;
  return now;
}

TuioReport::Bundles TuioReport::next(const std::vector<PeopleTracker::Person>& people, const double frameSeconds,
                                     const bool newFrame) {
  // 1 on the first draw and back to 1 after the int32 maximum; the same value goes into both
  // profiles.
  fseq_ = fseq_ == std::numeric_limits<int32_t>::max() ? 1 : fseq_ + 1;
  DatagramPacker cursors = begun(kCursors, source_, people, fseq_);
  DatagramPacker blobs = begun(kBlobs, source_, people, fseq_);
  nextMotions_.clear();
  nextMotions_.reserve(people.size());
  for (const PeopleTracker::Person& person : people) {
    const double x = static_cast<double>(person.centre.x) / width_;
    const double y = static_cast<double>(person.centre.y) / height_;
    // On a repeated frame, m is the stored motion with its old centre and time. The set messages
    // still send this draw's x and y, and storing m keeps the next new frame measured from the
    // last new one.
    const Motion m = motionOf(person, x, y, frameSeconds, newFrame);
    const double w = static_cast<double>(person.side) / width_;
    const double h = static_cast<double>(person.side) / height_;

    ofxOscMessage cursor = command(kCursors, "set");
    cursor.appendInt32Arg(person.id);
    appendFloats(cursor, {x, y, m.vx, m.vy, m.acceleration});
    cursors.addItem(std::move(cursor));

    ofxOscMessage blob = command(kBlobs, "set");
    blob.appendInt32Arg(person.id);
    // Angle, rotation velocity and rotation acceleration are sent as 0.
    appendFloats(blob, {x, y, 0, w, h, w * h, m.vx, m.vy, 0, m.acceleration, 0});
    blobs.addItem(std::move(blob));
    nextMotions_.push_back(m);
  }

  motions_.swap(nextMotions_);
  return {std::move(cursors).bundles(), std::move(blobs).bundles()};
}
