#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "ofFailure.h"

// Whether the next `size` bytes of `in` hold a dlib shape predictor (as
// dlib's serialize writes one: dlib/image_processing/shape_predictor.h) that
// dlib can deserialize and then run without harm. dlib trusts the file: a
// count or a matrix size read from a damaged one is allocated before
// anything checks it (a 100 MB file can ask for terabytes, or for a size that
// overflows), and an index that points outside its table loads fine and is
// then read out of bounds in every fit.
//
// Accepted is what dlib reads in its current binary form, and nothing more:
//   - version 1;
//   - an initial shape of 2 x parts numbers (one column, 1 to 10000 parts);
//   - 0 to 1000 cascades, each of trees whose splits number one less than
//     their leaves, a power of two, every leaf a column of 2 x parts numbers;
//   - per cascade, as many feature pixels (an anchor part below `parts` and
//     an offset) as the highest split index needs;
//   - every number finite and at most 1000 in magnitude (a real model's lie
//     within a few hundred), so that nothing overflows when a fit turns them
//     into pixel positions;
//   - every count no larger than the bytes left could hold.
// Bytes after the predictor are ignored, as dlib ignores them.
//
// The stream is read once, from where it stands, with no allocation that
// depends on the counts it holds. No failure for a model that passes, else
// what is wrong and at which byte offset ("ends at byte 4096 inside a tree"
// for a truncated file). A model that passes leaves its initial shape (the
// mean shape, x0, y0, x1, y1, ... in the unit square of a face's box) in
// `initialShape`, if given.
ofFailure checkShapeModel(std::istream& in, std::uint64_t size, std::vector<double>* initialShape = nullptr);
