#pragma once

#include <string>
#include <vector>

#include "TrackerOptions.h"

// The command line of both programs: one table of options fills a
// TrackerOptions. Everything a user can get wrong is found here, before a
// window opens or anything is sent: malformed values, a host that does not
// resolve, a camera that is not there.

// Which program reads the command line. facetracker-replay takes a FILE in
// place of the camera options.
enum class Program { tracker, replay };

// What the program was asked to do.
struct Invocation {
  enum class Action {
    run,          // track with `options`
    help,         // print usageText, exit 0
    version,      // print versionText, exit 0
    listCameras,  // print the capture devices, exit 0
    fail,         // print `error` on standard error, exit 2
  };
  Action action = Action::run;
  TrackerOptions options;
  // facetracker-replay: the recording or image sequence to play.
  std::string file;
  // Action::fail: one line naming the bad value, without a line feed.
  std::string error;
  // A --send was read: the built-in destination is replaced.
  bool sendGiven = false;
  // A --landmark-model was read.
  bool landmarkModelGiven = false;
  // A --full-search-every was read.
  bool fullSearchEveryGiven = false;
  // A --smooth-cutoff or --smooth-speed was read.
  bool smoothValueGiven = false;
};

// Reads the arguments after the program name. Options take their value as the
// next argument or after '=' (--send=HOST:PORT); "--" ends the options. A
// user-given --send host is resolved here to a numeric IPv4 address (stored
// in OscDestination::address); the default destination is left to the
// sender as before. --help and --version end the reading where they stand.
// The landmark model is not read here (it takes a second): see
// loadLandmarkModel (LandmarkModel.h).
Invocation parseCommandLine(Program program, const std::vector<std::string>& arguments);

// Why --max-face cannot be below the cascade's smallest window: nothing
// would ever be found.
std::string maxFaceBelowWindow(int32_t maxFace, int32_t window);

// The program's name as it prints it in front of its error lines.
const char* programName(Program program);
// The --help text: usage, every option with its default, and what is sent.
std::string usageText(Program program);
// The --version text: "facetracker 1.0.0\n".
std::string versionText(Program program);
// The --list-cameras text: one line per capture device, "INDEX NODE CARD",
// or a line saying there is none.
std::string cameraListText();

// Carries out every action but `run`: prints what it asks for and returns the
// exit status: 0; 1 when what was asked for could not be written (one line on
// standard error says why); 2 for fail.
int finishWithoutRunning(Program program, const Invocation& invocation);
