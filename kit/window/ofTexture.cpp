/*
 * Wraps one GL texture name. allocate creates storage once per size, and loadData fills it only
 * when the size matches. draw binds the texture onto a quad or, when unallocated, fills the quad
 * with the current colour. clear and the destructor release the name.
 */
#include "ofTexture.h"

ofTexture::~ofTexture() { clear(); }

void ofTexture::clear() {
  if (id_ != 0) glDeleteTextures(1, &id_);
  id_ = 0;
  width_ = height_ = 0;
}

void ofTexture::allocate(int width, int height) {
  // Asking for the same size again keeps the texture and its contents, so callers can allocate
  // every frame.
  if (id_ != 0 && width == width_ && height == height_) return;
  clear();
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  // No mipmaps: the picture is drawn at about its own size.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  width_ = width;
  height_ = height;
}

void ofTexture::loadData(const uint8_t* rgb, int width, int height) {
  // With no allocation or a size mismatch, the upload is dropped silently.
  if (id_ == 0 || width != width_ || height != height_) return;
  glBindTexture(GL_TEXTURE_2D, id_);
  // Rows are tightly packed: a width of 3 gives 9-byte rows, which the default 4-byte alignment
  // would misread.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  glBindTexture(GL_TEXTURE_2D, 0);
}

void ofTexture::draw(float x, float y, float w, float h) const {
  const GLfloat corners[] = {x, y, x + w, y, x + w, y + h, x, y + h};
  // The first uploaded row is texture row 0: it goes to the top.
  const GLfloat texCoords[] = {0, 0, 1, 0, 1, 1, 0, 1};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  if (id_ != 0) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, id_);
    // The current colour tints the picture; white shows it unaltered.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
  }
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  if (id_ != 0) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
}
