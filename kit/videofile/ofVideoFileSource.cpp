/*
 * Opens a recording as one picture, an image sequence or a video, then paces reads one frame
 * period apart. open() picks the reader: an existing regular file is a picture or a video, and a
 * path that does not exist is tried as a sequence pattern. Notices from either reader gather under
 * mutex_ for takeNotices(), and whyNot() searches them to explain a failed open. interrupt() sets
 * a flag and wakes a read waiting for its due time.
 */
#include "ofVideoFileSource.h"

#include <sys/stat.h>

#include <utility>

#include "ofImageSequence.h"
#include "ofPictureFile.h"

ofVideoFileSource::ofVideoFileSource(std::string path, double framesPerSecond)
    : path_(std::move(path)),
      framePeriod_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(1.0 / framesPerSecond))) {}

ofFailure ofVideoFileSource::open(int, int) {
  if (opened_) return ofFailure();
  const std::string cannot = "cannot read frames from " + path_;
  // Readers call back into tell, which takes mutex_, so a reader must not run while mutex_ is
  // held.
  const auto tellHere = [this](const ofFrameNotice& notice) { tell(notice); };
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0) {
    // Whatever it is called: a FIFO would block a reader for good.
    if (!S_ISREG(status.st_mode)) return ofFailure(cannot + ": not a regular file");
    if (ofIsPictureFile(path_)) {
      pictures_ = std::make_unique<ofPictureFrames>(path_, false, tellHere);
    } else {
      video_ = std::make_unique<ofVideoFrames>(path_, tellHere);
    }
  } else if (ofListImageSequence(path_)) {
    pictures_ = std::make_unique<ofPictureFrames>(path_, true, tellHere);
  }
  if (video_) {
    opened_ = video_->start();
  } else if (pictures_) {
    // At least one frame must be there to play; what is left out on the
    // way is told now, and playing starts from the first frame.
    opened_ = pictures_->start() && !pictures_->next().empty() && pictures_->start();
  }
  return opened_ ? ofFailure() : ofFailure(cannot + whyNot());
}

std::string ofVideoFileSource::whyNot() {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const ofFrameNotice& notice : notices_) {
    // Only a too-large notice about the path itself counts, so this explains a single picture, not
    // a file in a sequence.
    if (notice.kind == ofFrameNotice::Kind::tooLarge && notice.first == path_) {
      return ": the picture is " + std::to_string(notice.width) + " x " + std::to_string(notice.height) +
             " pixels, more than " + std::to_string(ofMaxFrameSide) + " a side or " +
             std::to_string(ofMaxFramePixels) + " in all";
    }
  }
  return "";
}

bool ofVideoFileSource::reopen() { return video_ ? video_->start() : pictures_ && pictures_->start(); }

bool ofVideoFileSource::read(cv::Mat& frame, ofFrameTime& time) {
  const auto now = std::chrono::steady_clock::now();
  // Reads more than a period late restart the schedule at now: with 33 ms periods, a read 100 ms
  // late is due now, not three frames in the past.
  if (nextDue_ < now - framePeriod_) nextDue_ = now;  // first read, or after a stall
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns false at once when interrupted, before the due time; nothing here resets
    // interrupted_, so later reads return false too.
    if (wake_.wait_until(lock, nextDue_, [this] { return interrupted_; })) return false;
  }
  time = nextDue_;
  nextDue_ += framePeriod_;
  if (video_) return video_->next(frame);
  // Relies on open having made a reader.
  frame = pictures_->next();
  return !frame.empty();
}

void ofVideoFileSource::tell(const ofFrameNotice& notice) {
  const std::lock_guard<std::mutex> lock(mutex_);
  notices_.push_back(notice);
}

std::vector<ofFrameNotice> ofVideoFileSource::takeNotices() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Hands over the gathered notices and leaves an empty list, both under one lock.
  return std::exchange(notices_, {});
}

void ofVideoFileSource::interrupt() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
  }
  // Notified after unlocking, so the woken read can take mutex_ at once.
  wake_.notify_all();
}
