/*
 * Steps through the files of one picture, or of a sequence listed again each round, and hands back
 * decoded frames. start() and next() share files_ and the cursor next_. take() reads a file only
 * when mayPlay allows it and its state differs from the last decoded one. Failures go through
 * leaveOut, which records the file's state in leftOut_ and tells the notice, so an unchanged file
 * is neither read nor told again.
 */
#include "ofPictureFrames.h"

#include <algorithm>

#include "ofImageSequence.h"
#include "ofPictureFile.h"

ofPictureFrames::ofPictureFrames(std::string path, bool sequence, Tell tell)
    : path_(std::move(path)), sequence_(sequence), tell_(std::move(tell)) {
  if (!sequence_) files_ = {path_};
}

bool ofPictureFrames::start() {
  if (sequence_) list();
  next_ = 0;
  // True as soon as one file exists and is not left out in its current state; nothing is decoded
  // here.
  return std::any_of(files_.begin(), files_.end(),
                     [this](const std::string& file) { return mayPlay(file, ofFileState::of(file)); });
}

void ofPictureFrames::list() {
  const std::optional<ofImageSequence> sequence = ofListImageSequence(path_);
  if (!sequence) {
    files_.clear();  // the folder went away
    return;
  }
  files_ = sequence->files;
  std::set<std::pair<std::string, std::string>> gaps;
  for (const ofImageSequence::Gap& gap : sequence->gaps) {
    gaps.emplace(gap.first, gap.last);
    // A gap is told only when the previous listing lacked it; since toldGaps_ is replaced by this
    // listing's gaps, a gap that closes and opens again is told again.
    if (toldGaps_.count({gap.first, gap.last}) == 0) tell_({ofFrameNotice::Kind::missing, gap.first, gap.last});
  }
  toldGaps_ = std::move(gaps);
  for (const std::string& file : sequence->unreadable) {
    const ofFileState state = ofFileState::of(file);
    // A file the listing marks unreadable is told only if it is not already left out in this same
    // state.
    if (mayPlay(file, state)) leaveOut(file, state, {ofFrameNotice::Kind::unreadable, file, file});
  }
}

cv::Mat ofPictureFrames::next() {
  // Each file once at most, the sequence listed again when a round ends.
  for (size_t tried = 0; tried <= files_.size(); ++tried) {
    if (next_ >= files_.size()) {
      if (sequence_) list();
      next_ = 0;
      if (files_.empty()) break;
    }
    const cv::Mat picture = take(files_[next_++]);
    if (!picture.empty()) return picture;
  }
  return cv::Mat();
}

cv::Mat ofPictureFrames::take(const std::string& file) {
  const ofFileState state = ofFileState::of(file);
  if (!mayPlay(file, state)) return cv::Mat();
  // The same state as the last decode (a still played again, or a hard link to that frame) returns
  // the held pixels without reading the file.
  if (state == lastState_) return last_;
  const ofPictureFile picture = ofPictureFile::read(file);
  switch (picture.fault) {
    case ofPictureFile::Fault::none:
      leftOut_.erase(file);
      last_ = picture.pixels;
      lastState_ = state;
      return last_;
    // A file gone between the state check and the read is skipped untold; a sequence's next
    // listing reports it as a gap.
    case ofPictureFile::Fault::gone:
      break;
    case ofPictureFile::Fault::unreadable:
      leaveOut(file, state, {ofFrameNotice::Kind::unreadable, file, file});
      break;
    case ofPictureFile::Fault::tooLarge:
      leaveOut(file, state,
               {ofFrameNotice::Kind::tooLarge, file, file, picture.size.width, picture.size.height});
      break;
  }
  return cv::Mat();
}

bool ofPictureFrames::mayPlay(const std::string& file, const ofFileState& state) const {
  const auto left = leftOut_.find(file);
  // The file is left out only while its state is unchanged: any change makes it playable again.
  return state.exists && (left == leftOut_.end() || left->second != state);
}

void ofPictureFrames::leaveOut(const std::string& file, const ofFileState& state, const ofFrameNotice& notice) {
  leftOut_[file] = state;
  tell_(notice);
}
