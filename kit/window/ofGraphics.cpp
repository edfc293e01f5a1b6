/*
 * Keeps one drawing style (colour, fill, blending) in file-level state and pushes it into GL as it
 * changes. ofPushStyle and ofPopStyle save and restore it on a stack, reapplying colour and
 * blending on restore. Shapes are drawn from client-side vertex arrays, in the pixel coordinates
 * that ofSetupScreen sets up.
 */
#include "ofGraphics.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>
#include <cmath>
#include <algorithm>
#include <vector>

namespace {

struct Style {
  float color[4] = {1, 1, 1, 1};
  bool fill = true;
  bool blending = false;
};

// The drawing style belongs to the one window the kit drives.
Style currentStyle;
std::vector<Style> savedStyles;

// 200 gives about 0.784, while -5 and 300 clamp to 0 and 1.
float unit(int component) { return std::clamp(component / 255.0f, 0.0f, 1.0f); }

void applyColor() {
  glColor4f(currentStyle.color[0], currentStyle.color[1], currentStyle.color[2],
            currentStyle.color[3]);
}

void applyBlending() {
  if (currentStyle.blending) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

}  // namespace

void ofSetColor(int r, int g, int b) { ofSetColor(r, g, b, 255); }

void ofSetColor(int r, int g, int b, int a) {
  currentStyle.color[0] = unit(r);
  currentStyle.color[1] = unit(g);
  currentStyle.color[2] = unit(b);
  currentStyle.color[3] = unit(a);
  applyColor();
}

void ofFill() { currentStyle.fill = true; }
void ofNoFill() { currentStyle.fill = false; }
bool ofGetFill() { return currentStyle.fill; }

void ofRect(float x, float y, float w, float h) {
  const GLfloat corners[] = {x, y, x + w, y, x + w, y + h, x, y + h};
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, corners);
  // The fill flag is read at draw time: a triangle fan fills the four corners and a line loop
  // outlines them.
  glDrawArrays(currentStyle.fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP, 0, 4);
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
  // The raster position takes the colour in force now, and moves on by each
  // character's advance.
  glRasterPos2f(x, y);
  for (const char c : text) glutBitmapCharacter(GLUT_BITMAP_8_BY_13, static_cast<unsigned char>(c));
}

void ofDrawRegions(const std::vector<ofRectangle>& boxes, float x, float y) {
  ofPushStyle();
  ofEnableAlphaBlending();
  ofSetColor(255, 0, 200, 100);
  glPushMatrix();
  glTranslatef(x, y, 0);
  ofNoFill();
  for (const ofRectangle& box : boxes) ofRect(box.x, box.y, box.width, box.height);
  glPopMatrix();
  ofPopStyle();
}

void ofEnableAlphaBlending() {
  currentStyle.blending = true;
  applyBlending();
}

void ofDisableAlphaBlending() {
  currentStyle.blending = false;
  applyBlending();
}

void ofPushStyle() { savedStyles.push_back(currentStyle); }

void ofPopStyle() {
  // A pop without a matching push leaves both the style and GL state untouched.
  if (savedStyles.empty()) return;
  currentStyle = savedStyles.back();
  savedStyles.pop_back();
  applyColor();
  applyBlending();
}

void ofSetupScreen(int w, int h) {
  const float eyeX = w / 2.0f;
  const float eyeY = h / 2.0f;
  const float halfFov = 60.0f * static_cast<float>(M_PI) / 360.0f;
  // Camera distance at which the 60 degree view spans exactly h units at z = 0. For h = 480, eyeY
  // = 240 and tan 30 degrees is about 0.577, so distance is about 415.7.
  const float distance = eyeY / std::tan(halfFov);
  // Near and far planes at a tenth and ten times the distance keep z = 0 well inside the depth
  // range.
  const float nearDist = distance / 10.0f;
  const float farDist = distance * 10.0f;
  const float aspect = static_cast<float>(w) / static_cast<float>(h);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, aspect, nearDist, farDist);

  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(eyeX, eyeY, distance, eyeX, eyeY, 0.0, 0.0, 1.0, 0.0);
  // Flip y so that it grows downward from the top-left corner.
  glScalef(1, -1, 1);
  // Applied to vertices before the flip, this maps y = 0 to the top edge and y = h to the bottom.
  glTranslatef(0, -h, 0);
}
