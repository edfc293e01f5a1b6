#pragma once

#include <optional>

#include "FaceLandmarks.h"
#include "ofVec2f.h"

// Where a face is and how it is turned, from its 68 landmarks.
struct FacePose {
  // The face's centre, the mean of the nose and eye points (27-47), in the
  // units of /face/x and /face/y: x / frameWidth - 0.5, y / frameHeight - 0.5.
  ofVec2f position;
  // The face's size against the reference face: 1 for a face with its eye
  // centres kReferenceEyeDistance camera pixels apart looking into the
  // camera (about 42 cm from a webcam with a 60-degree field of view), 2 for
  // one twice as near. Turning the head changes it little: the head model
  // fitted for pitch and yaw (below) corrects the foreshortening.
  float scale = 0;
  // Radians; 0, 0, 0 looking into the camera. Pitch above 0 looking up, yaw
  // above 0 turned toward the person's own left (the picture's right in an
  // unmirrored camera picture), roll above 0 tilted toward the left shoulder
  // (clockwise in the picture). Roll is the eye line's angle (-pi to pi);
  // pitch and yaw come from a rigid head model (eye corners and nose) fitted
  // to the points once roll is undone, as seen along the line from the
  // camera to the face, wherever the face is in the picture.
  float pitch = 0;
  float yaw = 0;
  float roll = 0;
};

// What the face does, measured in its own frame: with the head's roll undone
// and divided by the distance between the eye centres (the mean of each
// eye's six points), so that none changes when the face moves, comes nearer
// or tilts in the picture. Left and right are the person's own. FaceLandmarks.h
// names the points; "height" is along the face's own vertical.
struct FaceGestures {
  // Between the mouth corners, 48 and 54.
  float mouthWidth = 0;
  // The inner lips apart: 61-67, 62-66, 63-65, averaged; about 0 when closed.
  float mouthHeight = 0;
  // Each eye's centre above its eyebrow's mean point (22-26 left, 17-21 right).
  float eyebrowLeft = 0;
  float eyebrowRight = 0;
  // The lids apart: 43-47 and 44-46 left, 37-41 and 38-40 right, averaged.
  float eyeLeft = 0;
  float eyeRight = 0;
  // The chin (8) below the bottom of the nose (33).
  float jaw = 0;
  // The width of the nose's bottom, between its wings 31 and 35.
  float nostrils = 0;
};

struct FaceReading {
  FacePose pose;
  FaceGestures gestures;
};

// Eye centres this many camera pixels apart, looking into the camera, are
// scale 1.
constexpr float kReferenceEyeDistance = 40.0f;

// The pose and gestures of the face whose landmarks are given, in pixels of
// a frameWidth x frameHeight picture. Nothing when the eye centres coincide
// or a point is not finite, or when the head model cannot be fitted.
std::optional<FaceReading> readFace(const FaceLandmarks& landmarks, int frameWidth, int frameHeight);
