#pragma once

#include "ofRectangle.h"
#include "ofVec2f.h"

// The arithmetic every followed face shares, the single tracker's and each
// person's, so that one face is followed alike by either. Camera pixels.

// The squared 4-D distance (centre x, centre y, width, height) from the
// previous detection to the current one, in double precision from the float
// centres. A detection passes a gate of radius g when this is below g * g
// (both in double).
double gateDistanceSquared(const ofRectangle& previous, const ofRectangle& current);

// Moves a marker (`centre`, `side`) toward a target by at most `maxStep`
// (Euclidean length of the centre's move) and `maxSizeStep` (change of the
// side). 32-bit floats throughout: a marker within one step of its target
// lands exactly on it.
void stepMarker(ofVec2f& centre, float& side, ofVec2f targetCentre, float targetSide, float maxStep,
                float maxSizeStep);
