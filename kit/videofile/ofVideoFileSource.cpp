#include "ofVideoFileSource.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>
#include <utility>

#include "ofImageSequence.h"
#include "ofPictureSize.h"

namespace {

// OpenCV reports a file it cannot open on the console in its own words; the
// caller says what matters, once.
class QuietOpenCv {
 public:
  QuietOpenCv() : previous_(cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT)) {}
  ~QuietOpenCv() { cv::utils::logging::setLogLevel(previous_); }

 private:
  const cv::utils::logging::LogLevel previous_;
};

bool isPictureFile(const std::string& path) { return ofReadPictureSize(path).has_value(); }

}  // namespace

ofVideoFileSource::ofVideoFileSource(std::string path, double framesPerSecond)
    : path_(std::move(path)),
      framePeriod_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(1.0 / framesPerSecond))) {}

ofFailure ofVideoFileSource::open(int, int) {
  if (opened_) return ofFailure();
  const std::string cannot = "cannot read frames from " + path_;
  struct stat status {};
  if (stat(path_.c_str(), &status) == 0) {
    // Whatever it is called: a FIFO would block a reader for good.
    if (!S_ISREG(status.st_mode)) return ofFailure(cannot + ": not a regular file");
    if (isPictureFile(path_)) files_ = {path_};
    opened_ = files_.empty() ? openVideo() : openPictures();
  } else if (const auto sequence = ofListImageSequence(path_)) {
    files_ = sequence->files;
    for (const auto& gap : sequence->gaps) tell({ofFrameNotice::Kind::missing, gap.first, gap.last});
    for (const auto& file : sequence->unreadable) {
      leftOut_.insert(file);
      tell({ofFrameNotice::Kind::unreadable, file, file});
    }
    opened_ = openPictures();
  }
  return opened_ ? ofFailure() : ofFailure(cannot);
}

bool ofVideoFileSource::openPictures() {
  // At least one frame must be there to play; the first good one is where
  // playing starts, the bad ones before it are told now.
  for (next_ = 0; next_ < files_.size(); ++next_) {
    const cv::Mat picture = decode(files_[next_]);
    if (picture.empty()) continue;
    if (files_.size() == 1) still_ = picture;
    return true;
  }
  return false;
}

bool ofVideoFileSource::openVideo() {
  // The file's own size is kept; the grabber scales it.
  const QuietOpenCv quiet;
  if (!capture_.open(path_, cv::CAP_FFMPEG)) return false;
  cv::Mat first;
  const bool hasFrames = capture_.read(first) && !first.empty();
  // Back to the first frame; reopening works for every backend, seeking not.
  capture_.release();
  video_ = hasFrames && capture_.open(path_, cv::CAP_FFMPEG);
  return video_;
}

bool ofVideoFileSource::read(cv::Mat& frame, ofFrameTime& time) {
  const auto now = std::chrono::steady_clock::now();
  if (nextDue_ < now - framePeriod_) nextDue_ = now;  // first read, or after a stall
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, nextDue_, [this] { return interrupted_; })) return false;
  }
  time = nextDue_;
  nextDue_ += framePeriod_;
  return video_ ? readVideo(frame) : readPicture(frame);
}

bool ofVideoFileSource::readPicture(cv::Mat& frame) {
  if (!still_.empty()) {
    frame = still_;
    return true;
  }
  // The next file that decodes; a whole round without one ends the source.
  for (size_t tried = 0; tried < files_.size(); ++tried) {
    const std::string& file = files_[next_];
    next_ = (next_ + 1) % files_.size();
    if (leftOut_.count(file) != 0) continue;
    frame = decode(file);
    if (!frame.empty()) return true;
  }
  return false;
}

bool ofVideoFileSource::readVideo(cv::Mat& frame) {
  const QuietOpenCv quiet;
  if (capture_.read(frame) && !frame.empty()) return true;
  // The end: start over.
  capture_.release();
  return capture_.open(path_, cv::CAP_FFMPEG) && capture_.read(frame) && !frame.empty();
}

cv::Mat ofVideoFileSource::decode(const std::string& file) {
  if (leftOut_.count(file) != 0) return cv::Mat();
  const std::optional<ofPictureSize> size = ofReadPictureSize(file);
  if (size && (size->width > ofMaxFrameSide || size->height > ofMaxFrameSide ||
               size->width * size->height > ofMaxFramePixels)) {
    leftOut_.insert(file);
    tell({ofFrameNotice::Kind::tooLarge, file, file, size->width, size->height});
    return cv::Mat();
  }
  cv::Mat picture;
  if (size) {
    const QuietOpenCv quiet;
    // Colour, 8 bits a channel, whatever the file holds.
    picture = cv::imread(file, cv::IMREAD_COLOR);
  }
  if (picture.empty()) {
    leftOut_.insert(file);
    tell({ofFrameNotice::Kind::unreadable, file, file});
  }
  return picture;
}

void ofVideoFileSource::tell(const ofFrameNotice& notice) {
  const std::lock_guard<std::mutex> lock(mutex_);
  notices_.push_back(notice);
}

std::vector<ofFrameNotice> ofVideoFileSource::takeNotices() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(notices_, {});
}

void ofVideoFileSource::interrupt() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}
