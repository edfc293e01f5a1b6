/*
 * Routes the programs' own lines: running lines go into the kit's log at a level, start-up lines
 * go to standard error with the program's name in front. RepeatedFailure remembers the last
 * failure it told, so the same failure on later frames stays quiet.
 */
#include "Console.h"

#include <cstdio>
#include <new>

void say(Channel channel, const std::string& line, ofLogLevel level) {
  if (channel == Channel::running) {
    ofLog(level, "%s", line.c_str());
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

std::string startUpLine(Program program, const std::string& what) {
  return std::string(programName(program)) + ": " + what;
}

int failAtStart(Program program, const std::string& what, int status) {
  say(Channel::startUp, startUpLine(program, what));
  return status;
}

std::string whyStopped(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "not enough memory";
  return e.what();
}

void RepeatedFailure::update(const ofFailure& failure) {
  // Assigned even when empty, so a frame without the failure clears it.
  if (failure && failure != told_) say(Channel::running, failure.why(), level_);
  told_ = failure;
}
