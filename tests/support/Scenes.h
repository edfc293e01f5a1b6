#pragma once

#include <filesystem>
#include <string>

#include <opencv2/core/mat.hpp>

namespace testsupport {

// Scenes made from the face photographs: moved copies, and recordings of
// them as image sequences that facetracker-replay plays.

// A photograph of tests/fixtures as OpenCV reads it (BGR). Records a test
// failure, and gives an empty picture, if it cannot be read.
cv::Mat fixture(const std::string& name);

// The picture moved by (dx, dy) pixels, the same size, its border pixels
// repeated into the uncovered strip; no interpolation.
cv::Mat shifted(const cv::Mat& picture, int dx, int dy = 0);

// A crowd: `count` copies (up to 20) of the astronaut's face, 60 pixels
// wide, in rows of five on a dark ground, the picture 320 x 240 (BGR).
cv::Mat crowdedScene(int count);
// A larger crowd: `count` copies (up to 32) of the same face 38 pixels
// wide, in four rows of eight, the picture 320 x 240 (BGR): as many people
// as the tracker follows at most.
cv::Mat largeCrowdScene(int count);

// An image sequence in a fresh temporary folder, removed with the object:
// frame_0000.png, frame_0001.png, ... as added.
class ImageSequence {
 public:
  // `tag` names the folder, for whoever finds it left over.
  explicit ImageSequence(const std::string& tag);
  ~ImageSequence();
  ImageSequence(const ImageSequence&) = delete;
  ImageSequence& operator=(const ImageSequence&) = delete;

  // Appends `picture` (BGR) `count` times; the repeats are hard links to its
  // first file, so that long still parts cost no disk.
  void add(const cv::Mat& picture, int count = 1);
  int frames() const { return frames_; }

  // The pattern facetracker-replay takes: ".../frame_%04d.png".
  std::string pattern() const;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path fileOf(int frame) const;

  std::filesystem::path folder_;
  int frames_ = 0;
};

}  // namespace testsupport
