#pragma once

#include <GL/gl.h>
#include <cstdint>

// One GL texture holding an RGB picture, drawn as a quad modulated by the
// current drawing colour. Owns its GL texture name; needs a current GL
// context for every call except construction and the queries. Not copyable.
class ofTexture {
 public:
  ofTexture() = default;
  ~ofTexture();
  ofTexture(const ofTexture&) = delete;
  ofTexture& operator=(const ofTexture&) = delete;

  // Makes room for a width x height RGB picture (contents undefined until
  // loaded). Reallocates only on a size change.
  void allocate(int width, int height);
  bool isAllocated() const { return id_ != 0; }
  // Replaces the picture: width x height x 3 bytes, red first, top row first,
  // rows without gaps. The size must be the allocated one.
  void loadData(const uint8_t* rgb, int width, int height);
  // Draws the picture over (x, y)-(x + w, y + h), its top row at y. Without
  // an allocation it fills the area with the current colour alone.
  void draw(float x, float y, float w, float h) const;
  void clear();

 private:
  GLuint id_ = 0;
  int width_ = 0;
  int height_ = 0;
};
