/*
 * Builds test pictures from the fixture photographs: reads them, moves them with an affine warp,
 * and tiles a shrunken crop of the astronaut's head into 320 x 240 crowds. ImageSequence owns a
 * folder from mkdtemp until remove_all, and frames_ is both the count of frames and the number of
 * the next file to write.
 */
#include "Scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "Paths.h"

namespace testsupport {

cv::Mat fixture(const std::string& name) {
  const cv::Mat picture = cv::imread(fixturePath(name), cv::IMREAD_COLOR);
  EXPECT_FALSE(picture.empty()) << "cannot read the fixture " << fixturePath(name);
  return picture;
}

cv::Mat shifted(const cv::Mat& picture, int dx, int dy) {
  cv::Mat out;
  // The translation matrix is [1 0 dx; 0 1 dy], so shifted(p, 5, -2) moves the content 5 pixels
  // right and 2 up.
  const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::warpAffine(picture, out, move, picture.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
  return out;
}

cv::Mat crowdedScene(int count) {
  const cv::Mat astronaut = fixture("astronaut.png");
  cv::Mat face;
  // The head, with a margin the cascade needs around it.
  cv::resize(astronaut(cv::Rect(70, 6, 182, 182)), face, cv::Size(60, 60), 0, 0, cv::INTER_AREA);
  cv::Mat scene(240, 320, CV_8UC3, cv::Scalar(40, 40, 40));
  // Copy i goes to column i % 5 and row i / 5, so i = 7 lands at (128, 60); four rows of 60 fill
  // the 240 rows exactly, which is where the cap of 20 comes from.
  for (int i = 0; i < std::min(count, 20); ++i) face.copyTo(scene(cv::Rect(i % 5 * 64, i / 5 * 60, 60, 60)));
  return scene;
}

cv::Mat largeCrowdScene(int count) {
  const cv::Mat astronaut = fixture("astronaut.png");
  const int side = 38;
  cv::Mat face;
  cv::resize(astronaut(cv::Rect(70, 6, 182, 182)), face, cv::Size(side, side), 0, 0, cv::INTER_AREA);
  cv::Mat scene(240, 320, CV_8UC3, cv::Scalar(40, 40, 40));
  // The rows and columns spread evenly: 1 pixel between faces across, 17 down.
  const int across = (320 - 8 * side) / 9, down = (240 - 4 * side) / 5;
  for (int i = 0; i < std::min(count, 32); ++i) {
    face.copyTo(scene(cv::Rect(across + i % 8 * (side + across), down + i / 8 * (side + down), side, side)));
  }
  return scene;
}

ImageSequence::ImageSequence(const std::string& tag) {
  std::string name = (std::filesystem::temp_directory_path() / ("facetracker-" + tag + "-XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why it writes into the string's own
  // buffer; null means no folder was made.
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder for " + tag);
  folder_ = name;
}

ImageSequence::~ImageSequence() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

void ImageSequence::add(const cv::Mat& picture, int count) {
  if (count <= 0) return;
  const std::filesystem::path first = fileOf(frames_);
  // On failure ASSERT_TRUE returns from add, so frames_ is not advanced and no links are made to a
  // file that was never written.
  ASSERT_TRUE(cv::imwrite(first.string(), picture)) << first;
  ++frames_;
  // Each link takes the current frames_ as its number, then advances it: add(p, 3) on an empty
  // sequence writes frame_0000 and links frame_0001 and frame_0002 to it, leaving frames_ at 3.
  for (int i = 1; i < count; ++i) std::filesystem::create_hard_link(first, fileOf(frames_++));
}

std::string ImageSequence::pattern() const { return (folder_ / "frame_%04d.png").string(); }

std::filesystem::path ImageSequence::fileOf(int frame) const {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", frame);
  return folder_ / name;
}

}  // namespace testsupport
