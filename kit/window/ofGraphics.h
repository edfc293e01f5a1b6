#pragma once

#include <string>
#include <vector>

#include "ofRectangle.h"

// The kit's 2D drawing, in the current model-view coordinates (after the
// window's screen set-up: one unit per window pixel, origin top-left, y down).
// Colours are 0-255 components, divided by 255 and clamped to 0-1 for GL.
// Needs a current GL context.

// Sets the drawing colour with alpha 255 (fully opaque).
void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);

// Later shapes are filled (the default) or drawn as outlines.
void ofFill();
void ofNoFill();
bool ofGetFill();

// A rectangle with (x, y) as its top-left corner: an outline is the closed
// line (x, y), (x + w, y), (x + w, y + h), (x, y + h) at the current GL line
// width.
void ofRect(float x, float y, float w, float h);

// Writes `text` in GLUT's 8 x 13 bitmap font, in the drawing colour, with
// the left end of its baseline at (x, y). The letters keep their size in
// window pixels whatever the scaling; the text is not clipped when (x, y)
// lies inside the window, and not drawn at all when it lies outside.
void ofDrawBitmapString(const std::string& text, float x, float y);

// Outlines each rectangle in translucent magenta, shifted by (x, y): how a
// detector's found regions are shown. Leaves the drawing style and the
// model-view matrix as it found them.
void ofDrawRegions(const std::vector<ofRectangle>& boxes, float x = 0, float y = 0);

// Alpha blending with source alpha and one minus source alpha.
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();

// Saves and restores the drawing style: colour, fill and blending.
void ofPushStyle();
void ofPopStyle();

// Pixel coordinates for a w x h drawing area: a 60 degree perspective whose
// plane z = 0 maps one unit to one pixel, origin at the top-left corner, y
// down. Replaces the projection and model-view matrices.
void ofSetupScreen(int w, int h);
