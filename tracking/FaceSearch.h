#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FaceDetector.h"
#include "ofRectangle.h"

// Where the detector looks in each new camera frame; no drawing and no GL.
//
// By default: the whole picture, every frame, for faces from minFace to
// maxFace a side. With `near`, while anyone is followed, only around the
// faces the previous frame showed and the last accepted face of everyone
// followed: a square of three times the face's side on the same centre,
// clipped to the picture, for sides from 2/3 to 3/2 of the face's (within
// minFace to maxFace). The whole picture is still searched every fullEvery-th frame,
// and on every frame while nobody is followed, so that new faces and faces
// that come back are found; and whenever the areas would cost about as much
// as the whole picture (many faces, or large ones), so that searching near
// never costs more than searching everything. All values are camera pixels.
class FaceSearch {
 public:
  struct Settings {
    // Search around the followed faces between full searches.
    bool near = false;
    // With near: every how many frames the whole picture is searched.
    int32_t fullEvery = 10;
    // The smallest face side searched; 0: the cascade's own (24 for OpenCV's
    // frontal-face cascades).
    int32_t minFace = 0;
    // The largest face side searched; 0: up to the whole picture.
    int32_t maxFace = 0;
  };

  FaceSearch(const Settings& settings, float pictureWidth, float pictureHeight);

  // What searching a set of areas costs (FaceDetector::searchCost, for this
  // picture's size); none: the areas are always searched as planned.
  using Cost = std::function<double(const std::vector<SearchArea>& areas)>;

  // The areas to search in the next frame. `seen`: the faces the previous
  // frame's search found; `followed`: the last accepted face of everyone
  // followed now (empty: nobody is).
  std::vector<SearchArea> next(const std::vector<ofRectangle>& seen, const std::vector<ofRectangle>& followed,
                               const Cost& cost = nullptr);

  // Whether two boxes are one face seen twice: boxes the cascade would have
  // grouped into one, each side within a fifth of the smaller size. Two faces
  // that one search finds are never that close.
  static bool sameFace(const ofRectangle& a, const ofRectangle& b);

 private:
  SearchArea whole() const;
  // The area around one face, or none when no allowed side is near its size.
  bool around(const ofRectangle& face, SearchArea& area) const;

  const Settings settings_;
  const float pictureWidth_;
  const float pictureHeight_;
  // Frames searched near since the last full search.
  int32_t nearSinceFull_ = 0;
};
