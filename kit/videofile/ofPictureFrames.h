#pragma once

#include <functional>
#include <map>
#include <opencv2/core/mat.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ofFileState.h"
#include "ofFrameNotice.h"

// The frames of a picture file or of an image sequence (ofImageSequence.h),
// round after round, each file read when its turn comes
// (ofPictureFile.h). A file that cannot be played (it cannot be decoded, is
// too large, or is no file: a folder) is told once and left out until it
// changes (ofFileState.h), then tried again. A sequence is listed again at
// the start of every round, so that frames that are added, removed or
// restored play as they are; a gap in its numbers is told once while it
// lasts. A file that went away is only skipped: its gap is told by the
// next listing.
class ofPictureFrames {
 public:
  using Tell = std::function<void(const ofFrameNotice&)>;

  // `path`: a picture file, or when `sequence` the pattern of a sequence.
  // `tell` hears what is left out.
  ofPictureFrames(std::string path, bool sequence, Tell tell);

  // Starts a round, listing a sequence's files again: false when none of
  // them may play (there is none, or each was left out and is unchanged).
  bool start();
  // The next picture that plays, rounds going on; empty once every file
  // was tried without one.
  cv::Mat next();

 private:
  void list();
  // The picture in `file`, or empty (told once while the file is the same).
  cv::Mat take(const std::string& file);
  // Whether `file`, now in `state`, is there and not left out as it is.
  bool mayPlay(const std::string& file, const ofFileState& state) const;
  void leaveOut(const std::string& file, const ofFileState& state, const ofFrameNotice& notice);

  const std::string path_;
  const bool sequence_;
  const Tell tell_;
  std::vector<std::string> files_;  // in play order
  size_t next_ = 0;
  // Each file left out, as it was then.
  std::map<std::string, ofFileState> leftOut_;
  // The gaps told, while they last.
  std::set<std::pair<std::string, std::string>> toldGaps_;
  // The last picture decoded, and the file it came from: a still, or the
  // repeats of a frame (hard links) are not decoded again.
  cv::Mat last_;
  ofFileState lastState_;
};
