#include "TuioReport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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

// A profile's bundle up to its "set" messages: "source" and "alive".
ofxOscGroup begun(const char* profile, const std::string& source,
                  const std::vector<PeopleTracker::Person>& people) {
  ofxOscGroup bundle;
  bundle.reserveMessages(static_cast<int32_t>(3 + people.size()));  // source, alive, a set each, fseq
  ofxOscMessage sourceMessage = command(profile, "source");
  sourceMessage.appendStringArg(source);
  bundle.addMessage(std::move(sourceMessage));
  ofxOscMessage alive = command(profile, "alive");
  for (const PeopleTracker::Person& person : people) alive.appendInt32Arg(person.id);
  bundle.addMessage(std::move(alive));
  return bundle;
}

void end(ofxOscGroup& bundle, const char* profile, int32_t fseq) {
  ofxOscMessage message = command(profile, "fseq");
  message.appendInt32Arg(fseq);
  bundle.addMessage(std::move(message));
}

void appendFloats(ofxOscMessage& message, std::initializer_list<double> values) {
  for (const double v : values) message.appendFloatArg(static_cast<float>(v));
}

}  // namespace

TuioReport::TuioReport(std::string source, int32_t pictureWidth, int32_t pictureHeight)
    : source_(std::move(source)), width_(pictureWidth), height_(pictureHeight) {}

TuioReport::Motion TuioReport::motionOf(const PeopleTracker::Person& person, const double seconds) const {
  Motion now;
  now.id = person.id;
  now.x = static_cast<double>(person.centre.x) / width_;
  now.y = static_cast<double>(person.centre.y) / height_;
  const auto before = std::lower_bound(motions_.begin(), motions_.end(), person.id,
                                       [](const Motion& m, int32_t id) { return m.id < id; });
  if (before == motions_.end() || before->id != person.id) return now;  // a first draw: at rest
  const double elapsed = seconds - lastSeconds_;
  if (elapsed <= 0) {
    now.vx = before->vx;
    now.vy = before->vy;
    now.speed = before->speed;
    return now;
  }
  now.vx = (now.x - before->x) / elapsed;
  now.vy = (now.y - before->y) / elapsed;
  now.speed = std::hypot(now.vx, now.vy);
  now.acceleration = (now.speed - before->speed) / elapsed;
  return now;
}

TuioReport::Bundles TuioReport::next(const std::vector<PeopleTracker::Person>& people, const double seconds) {
  fseq_ = fseq_ == std::numeric_limits<int32_t>::max() ? 1 : fseq_ + 1;
  Bundles bundles{begun(kCursors, source_, people), begun(kBlobs, source_, people)};
  nextMotions_.clear();
  nextMotions_.reserve(people.size());
  for (const PeopleTracker::Person& person : people) {
    const Motion m = motionOf(person, seconds);
    const double w = static_cast<double>(person.side) / width_;
    const double h = static_cast<double>(person.side) / height_;

    ofxOscMessage cursor = command(kCursors, "set");
    cursor.appendInt32Arg(person.id);
    appendFloats(cursor, {m.x, m.y, m.vx, m.vy, m.acceleration});
    bundles.cursors.addMessage(std::move(cursor));

    ofxOscMessage blob = command(kBlobs, "set");
    blob.appendInt32Arg(person.id);
    appendFloats(blob, {m.x, m.y, 0, w, h, w * h, m.vx, m.vy, 0, m.acceleration, 0});
    bundles.blobs.addMessage(std::move(blob));
    nextMotions_.push_back(m);
  }

  end(bundles.cursors, kCursors, fseq_);
  end(bundles.blobs, kBlobs, fseq_);

  motions_.swap(nextMotions_);
  lastSeconds_ = seconds;
  return bundles;
}
