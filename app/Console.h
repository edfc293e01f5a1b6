#pragma once

#include <exception>
#include <string>

#include "CommandLine.h"
#include "ofFailure.h"
#include "ofLog.h"

// Everything the programs print of their own goes through say(), on one of
// two channels:
//   - start-up: before the frame loop runs, a failure is one line on
//     standard error, "<program>: <what>" (startUpLine), after which the
//     program ends with a status of its own: 2 for what the user gave, 1 for
//     what the machine lacks;
//   - running: once the frame loop runs, a line goes through the kit's log at
//     the given level ("OF_ERROR: <line>" on standard output).
// The libraries below report failures as values (ofFailure); the kit classes
// whose lines are part of their own behaviour (the finder's load and RGBA
// lines, the OSC message's misuse lines) print those themselves.
enum class Channel { startUp, running };

void say(Channel channel, const std::string& line, ofLogLevel level = OF_LOG_ERROR);

// "<program>: <what>".
std::string startUpLine(Program program, const std::string& what);
// Says "<program>: <what>" at start-up and gives back `status` for main to
// end with.
int failAtStart(Program program, const std::string& what, int status);

// A failure that can come back on every frame (a detector that cannot
// search): told when it first comes and whenever it changes, not on every
// frame; a frame without it clears it, so that a later return is told again.
class RepeatedFailure {
 public:
  explicit RepeatedFailure(ofLogLevel level = OF_LOG_ERROR) : level_(level) {}
  void update(const ofFailure& failure);

 private:
  const ofLogLevel level_;
  ofFailure told_;
};

// Why an exception stopped a piece of work, in one line: "not enough
// memory" for std::bad_alloc, else its own text.
std::string whyStopped(const std::exception& e);
