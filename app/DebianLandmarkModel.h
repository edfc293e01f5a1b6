#pragma once

// dlib's 68-point landmark model (100 MB) as Debian installs it, and the
// package that does.
constexpr const char* kDebianLandmarkModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
constexpr const char* kDebianLandmarkPackage = "libdlib-data";
