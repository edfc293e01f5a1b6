#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ofFrameSource.h"
#include "ofPictureFrames.h"
#include "ofVideoFrames.h"

// Frames of a recording, delivered at a steady rate as a camera would, and
// from the start again at the end:
//   - a picture file (PNG, JPEG, BMP, PNM, TIFF or WebP): the same picture
//     every frame;
//   - an image sequence, named by a printf pattern with one number
//     ("frame_%03d.png"): the files that exist, in the order of their numbers;
//   - any other file: a video, read through OpenCV's videoio (FFmpeg).
// A path that exists is that file, whatever its name holds (a '%' too).
//
// Pictures of any depth come as 8-bit colour. A picture that cannot be
// decoded, or whose header says it is larger than ofMaxFrameSide pixels a
// side or ofMaxFramePixels in all (read before decoding, so that it costs no
// memory), is left out and told once through takeNotices() until its file
// changes; so is a gap in the numbers of a sequence, and a video that
// FFmpeg cannot decode whole (ofPictureFrames.h, ofVideoFrames.h). The
// decoders themselves say nothing on the console (ofQuietDecoders.h).
// Lossless recordings (PNG sequences, FFV1) give the detector the same
// pictures as the stills they came from; lossy codecs such as MJPG do not.
//
// A recording that stops delivering (its files removed, renamed away, or
// all left out) may come back: reopen() looks at it again.
class ofVideoFileSource : public ofFrameSource {
 public:
  explicit ofVideoFileSource(std::string path, double framesPerSecond = 30.0);

  // A failure if the path holds nothing to play: "cannot read frames from
  // PATH", with ": not a regular file" for a FIFO, a device or a folder,
  // and the size of a picture too large to play. Opening twice is harmless.
  ofFailure open(int width, int height) override;
  // Waits for the frame's due time, then reads it; starts over at the end.
  // The frame's time is that due time: one frame period after the previous
  // frame's, unless the reads fell more than a period behind (the schedule
  // then starts again from the late read).
  bool read(cv::Mat& frame, ofFrameTime& time) override;
  void interrupt() override;
  bool mayComeBack() const override { return true; }
  bool reopen() override;
  std::vector<ofFrameNotice> takeNotices() override;
  std::string recording() const override { return path_; }

 private:
  void tell(const ofFrameNotice& notice);
  // Why a picture file cannot be played, from what was told about it.
  std::string whyNot();

  const std::string path_;
  const std::chrono::steady_clock::duration framePeriod_;
  bool opened_ = false;
  // One of them, once opened.
  std::unique_ptr<ofPictureFrames> pictures_;
  std::unique_ptr<ofVideoFrames> video_;

  std::chrono::steady_clock::time_point nextDue_{};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;             // guarded by mutex_
  std::vector<ofFrameNotice> notices_;  // guarded by mutex_
};
