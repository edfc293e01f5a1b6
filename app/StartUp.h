#pragma once

#include "CommandLine.h"

// What both programs do once their command line asks them to run: open the
// recording (facetracker-replay: call.file), load what the options name
// (--cascade, the landmark model), check it against the options, and run
// the tracker. Returns only when it cannot run, after one line on standard
// error: status 1 for a recording that cannot be played or for what the
// machine lacks (memory, threads), 2 for what the user gave that cannot be
// used (a cascade or model, a --max-face below the cascade's window). Once
// the frame loop runs, the program ends from inside it.
int startTracker(Program program, const Invocation& call);
