/*
 * Turns the command line of the live tracker or of the replay program into an Invocation, and
 * prints the help, version or camera list it may ask for. One table of option specs drives both
 * parsing and help: each entry gives the name, whether a value follows, the help text, whether
 * replay accepts it, a setter that stores the value or returns what is wrong, and how its default
 * is shown. parseCommandLine applies the setters in argument order, stops at the first error, then
 * rejects combinations that would change nothing. finishWithoutRunning acts on every action but
 * run; a bad command line ends with status 2 and a failed write with status 1.
 */
#include "CommandLine.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "Console.h"
#include "ofCameraSource.h"

#ifndef FACETRACKER_VERSION
#error "FACETRACKER_VERSION must be defined by the build"
#endif

namespace {

// ---- Values ----------------------------------------------------------------

// A whole decimal number in [low, high]: digits only, no sign or spaces.
bool readWhole(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  // Parsing into an unsigned type rejects a leading '-' (and from_chars takes no '+' or spaces),
  // so "-1", "+1" and " 1" all fail; ptr != end rejects trailing text such as "12px".
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  // The high bound is tested on the unsigned value first, so the cast back to int64_t never wraps;
  // "99999999999" against an int32_t maximum fails here.
  if (value > static_cast<uint64_t>(high) || static_cast<int64_t>(value) < low) return false;
  out = static_cast<int64_t>(value);
  return true;
}

// A decimal number of pixels above 0 that stays finite and above 0 as a float.
bool readPixels(const std::string& text, float& out) {
  double value = 0;
  const char* end = text.data() + text.size();
  // from_chars also reads "inf" and "nan"; isfinite below turns them away.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || ec != std::errc() || ptr != end) return false;
  // The range is judged after narrowing to float: "1e300" becomes infinity and "1e-50" becomes 0,
  // so both are refused even though they are finite and positive as doubles.
  const float asFloat = static_cast<float>(value);
  // The negated comparison also rejects NaN, for which every comparison is false.
  if (!std::isfinite(asFloat) || !(asFloat > 0.0f)) return false;
  out = asFloat;
  return true;
}

// The first IPv4 address of a host name or a numeric address, as text.
// Empty when the host does not resolve.
std::string resolveIpv4(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // SOCK_DGRAM keeps getaddrinfo from returning one entry per socket type; only the first entry is
  // read.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "";
  char text[INET_ADDRSTRLEN] = "";
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  // The address has already been copied into `text`, so freeing the list here leaves the returned
  // string intact.
  freeaddrinfo(found);
  return text;
}

std::string inQuotes(const std::string& text) { return "'" + text + "'"; }

// ---- Setters: each stores its value, or says what is wrong with it ---------

std::string setCamera(Invocation& call, const std::string& value) {
  TrackerOptions& options = call.options;
  // A value starting with '/' is taken as a device node; anything else must be an index.
  if (!value.empty() && value[0] == '/') {
    const auto devices = ofListCaptureDevices();
    // Compares against the exact paths that --list-cameras prints.
    const auto listed = [&](const std::string& path) {
      return std::any_of(devices.begin(), devices.end(), [&](const ofCaptureDevice& d) { return d.path == path; });
    };
    std::error_code ignored;
    if (!listed(value)) {
      // The error code is ignored: a path that cannot be checked counts as absent.
      if (!std::filesystem::exists(value, ignored)) return "no such device";
      // A link such as /dev/v4l/by-id/... names a listed node.
      if (!listed(std::filesystem::canonical(value, ignored).string())) {
        return "not a capture device (see --list-cameras)";
      }
    }
    // The index is left as it was; only the path is stored.
    options.cameraPath = value;
    return "";
  }
  int64_t index = 0;
  if (!readWhole(value, 0, std::numeric_limits<int32_t>::max(), index)) {
    return "not a capture device index (0, 1, ...) or a /dev/video path";
  }
  // The index must fall within the devices found now: with 2 devices, "1" is accepted and "2" is
  // refused with "2 found".
  const size_t count = ofListCaptureDevices().size();
  if (static_cast<uint64_t>(index) >= count) {
    return "no capture device " + value + " on this machine (" + std::to_string(count) +
           " found; see --list-cameras)";
  }
  options.cameraIndex = static_cast<int>(index);
  // Clearing the path lets a later index given after a device node take effect.
  options.cameraPath.clear();
  return "";
}

// HOST:PORT, the host resolved to a numeric IPv4 address.
std::string readDestination(const std::string& value, OscDestination& destination) {
  // Exactly one colon is allowed, neither first nor last: "a:b:1" fails because the first and last
  // colons differ, ":9000" has no host and "host:" has no port.
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == value.size() ||
      value.find(':') != colon) {
    return "not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)";
  }
  // The host is stored before the port is checked; the caller drops the destination whenever a
  // message is returned.
  destination.host = value.substr(0, colon);
  const std::string port = value.substr(colon + 1);
  int64_t number = 0;
  if (!readWhole(port, 1, 65535, number)) return "port " + inQuotes(port) + " is not a number from 1 to 65535";
  destination.port = static_cast<int32_t>(number);
  destination.address = resolveIpv4(destination.host);
  // The numeric address is kept beside the host as typed, so later duplicate checks compare what
  // datagrams actually reach.
  if (destination.address.empty()) return "host " + inQuotes(destination.host) + " does not resolve to an IPv4 address";
  // 0.0.0.0/8 is "this network": no destination at all, and a name mapped
  // to 0.0.0.0 (as blocking lists do) would reach this machine; a connect
  // to any other of its addresses fails only when the report is sent.
  if (destination.address.rfind("0.", 0) == 0) {
    return "host " + inQuotes(destination.host) + " resolves to " + destination.address + ", which is no destination";
  }
  return "";
}

// Whether `list` holds a destination with the same address and port, which
// would receive every datagram twice.
const OscDestination* sameAs(const std::vector<OscDestination>& list, const OscDestination& destination) {
  for (const OscDestination& given : list) {
    if (given.address == destination.address && given.port == destination.port) return &given;
  }
  return nullptr;
}

std::string twice(const char* option, const OscDestination& first) {
  // The resolved address is shown in parentheses only when the first destination was given by
  // name, so the user can see why two different texts count as the same.
  return std::string("the same destination as ") + option + " " + inQuotes(first.text()) +
         (first.host != first.address ? " (" + first.address + ":" + std::to_string(first.port) + ")" : "") +
         ": it would receive everything twice";
}

std::string addDestination(Invocation& call, const std::string& value) {
  OscDestination destination;
  const std::string wrong = readDestination(value, destination);
  if (!wrong.empty()) return wrong;
  // The first --send replaces the built-in destination.
  if (!call.sendGiven) call.options.destinations.clear();
  call.sendGiven = true;
  if (const OscDestination* first = sameAs(call.options.destinations, destination)) return twice("--send", *first);
  call.options.destinations.push_back(destination);
  return "";
}

std::string addTuioDestination(Invocation& call, const std::string& value) {
  OscDestination destination;
  const std::string wrong = readDestination(value, destination);
  if (!wrong.empty()) return wrong;
  // There is no built-in TUIO destination to replace, and duplicates are checked only within the
  // TUIO list, not against --send destinations.
  if (const OscDestination* first = sameAs(call.options.tuioDestinations, destination)) return twice("--tuio", *first);
  call.options.tuioDestinations.push_back(destination);
  return "";
}

std::string setFaces(Invocation& call, const std::string& value) {
  int64_t faces = 0;
  // The upper bound is the same constant the error message names, so the two cannot disagree.
  if (!readWhole(value, 1, TrackerOptions::kMostPeople, faces)) {
    return "not a whole number of faces from 1 to " + std::to_string(TrackerOptions::kMostPeople);
  }
  call.options.faces = static_cast<int32_t>(faces);
  return "";
}

std::string setPixels(float& field, const std::string& value) {
  // On failure readPixels does not write, so the field keeps its earlier value.
  return readPixels(value, field) ? "" : "not a number of pixels above 0";
}

std::string setLostAfter(Invocation& call, const std::string& value) {
  int64_t draws = 0;
  if (!readWhole(value, 1, std::numeric_limits<int32_t>::max(), draws)) {
    return "not a whole number of draws from 1 to 2147483647";
  }
  call.options.tracking.lostAfter = static_cast<int32_t>(draws);
  return "";
}

// A finite decimal number above 0 (or 0 and above, when `zero`).
std::string setNumber(double& field, const std::string& value, bool zero, const char* what) {
  double number = 0;
  const char* end = value.data() + value.size();
  const auto [ptr, ec] = std::from_chars(value.data(), end, number, std::chars_format::general);
  // Negative values fail with or without `zero`; the second test only adds the refusal of 0
  // itself. "0" is accepted for --smooth-speed but refused for --smooth-cutoff.
  if (value.empty() || ec != std::errc() || ptr != end || !std::isfinite(number) || number < 0 ||
      (!zero && !(number > 0))) {
    // `what` completes the message, as in "not a frequency in Hz above 0".
    return std::string("not ") + what;
  }
  field = number;
  return "";
}
std::string setPositive(double& field, const std::string& value, const char* what) {
  return setNumber(field, value, false, what);
}
std::string setNonNegative(double& field, const std::string& value, const char* what) {
  return setNumber(field, value, true, what);
}

std::string numberShown(double value) {
  char text[32];
  // %g drops trailing zeros for the help text: 1.0 shows as "1" and 0.5 as "0.5".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string setWhole(int32_t& field, const std::string& value, int64_t low, int64_t high, const char* what) {
  int64_t number = 0;
  if (!readWhole(value, low, high, number)) {
    // With low 1, high 1000 and what "frames", a bad value reads "not a whole number of frames
    // from 1 to 1000".
    return std::string("not a whole number of ") + what + " from " + std::to_string(low) + " to " + std::to_string(high);
  }
  field = static_cast<int32_t>(number);
  return "";
}

// Faces in the 320 x 240 picture are at most 240 pixels a side.
constexpr int64_t kLargestFace = 240;

std::string pixelsShown(float value) {
  char text[32];
  // float is promoted to double for the variadic call anyway; the cast makes this explicit.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// ---- The table ---------------------------------------------------------------

struct OptionSpec {
  // The entry order of kOptions is both the order of lookup and the order of lines in --help.
  const char* name;
  const char* valueName;  // nullptr: a flag, which takes no value
  const char* help;
  // Only entries with false here are hidden from facetracker-replay: its help skips them and its
  // parser reports them as unknown.
  bool forReplay;  // facetracker-replay takes it too
  // Stores the value (empty for a flag); returns what is wrong with it, or "".
  std::string (*apply)(Invocation& call, const std::string& value);
  // The default as shown in --help; empty: none shown.
  std::string (*shownDefault)(const TrackerOptions& defaults);
};

// Used by flags and by options whose default the help text does not state.
std::string noDefault(const TrackerOptions&) { return ""; }

const OptionSpec kOptions[] = {
    {"--camera", "N|/dev/videoN",
     "the camera: an index among the capture devices (see --list-cameras), or a device node",
     false, setCamera, [](const TrackerOptions& d) { return std::to_string(d.cameraIndex); }},
    {"--list-cameras", nullptr, "print the capture devices (index, node, card name) and exit", false,
     [](Invocation& call, const std::string&) {
       call.action = Invocation::Action::listCameras;
       return std::string();
     },
     noDefault},
    {"--send", "HOST:PORT",
     "send every report to this UDP destination (IPv4 address, broadcast address or name); "
     "repeat for several destinations, the first replaces the default",
     true, addDestination,
     [](const TrackerOptions& d) {
       // front() relies on the default TrackerOptions holding at least one destination.
       return d.destinations.front().host + ":" + std::to_string(d.destinations.front().port);
     }},
    {"--found", nullptr,
     "add \"/face/found\" (int32 1 while a face was followed within the last --lost-after "
     "draws, else 0) to each report",
     true,
     [](Invocation& call, const std::string&) {
       call.options.reportFound = true;
       return std::string();
     },
     noDefault},
    {"--faces", "N",
     "follow up to N faces (1 to 32) as people with ids, and send the people report "
     "(/faces/...) to every destination after each face report",
     true, setFaces, noDefault},
    {"--tuio", "HOST:PORT",
     "send the people as TUIO 1.1 (/tuio/2Dcur and /tuio/2Dblb) to this UDP destination, "
     "usually port 3333; repeat for several; without --faces up to 32 people",
     true, addTuioDestination, noDefault},
    {"--lost-after", "N",
     "with --found, --faces or --tuio: a face (or person) counts as gone after N draws without one", true,
     setLostAfter, [](const TrackerOptions& d) { return std::to_string(d.tracking.lostAfter); }},
    {"--max-step", "PX", "the most the marker (and each person's) moves per draw, in camera pixels", true,
     [](Invocation& call, const std::string& v) { return setPixels(call.options.tracking.maxStep, v); },
     [](const TrackerOptions& d) { return pixelsShown(d.tracking.maxStep); }},
    {"--max-size-step", "PX", "the most the marker's side changes per draw, in camera pixels", true,
     [](Invocation& call, const std::string& v) { return setPixels(call.options.tracking.maxSizeStep, v); },
     [](const TrackerOptions& d) { return pixelsShown(d.tracking.maxSizeStep); }},
    {"--gate", "PX",
     "a face is followed when its centre and size together moved less than this since the "
     "previous draw; a faster face is not followed until it slows down",
     true, [](Invocation& call, const std::string& v) { return setPixels(call.options.tracking.gate, v); },
     [](const TrackerOptions& d) { return pixelsShown(d.tracking.gate); }},
    {"--search-near", nullptr,
     "while faces are followed, search each new frame only around them, and the whole picture "
     "every --full-search-every frames and while no face is followed: a fraction of the CPU",
     true,
     [](Invocation& call, const std::string&) {
       // Flags set their option and never fail; the empty value passed to them is ignored.
       call.options.search.near = true;
       return std::string();
     },
     noDefault},
    {"--full-search-every", "K",
     "with --search-near or --track: search the whole picture every K frames (1 to 1000)", true,
     [](Invocation& call, const std::string& v) {
       // Marked as given before the value is checked, so parseCommandLine can tell a user-given
       // interval from the default when checking that --search-near or --track is given too.
       call.fullSearchEveryGiven = true;
       const std::string wrong = setWhole(call.options.search.fullEvery, v, 1, 1000, "frames");
       // One value sets both the near-search interval and the --track interval, though their
       // defaults differ, as the help line shows.
       call.options.trackFullEvery = call.options.search.fullEvery;
       return wrong;
     },
     [](const TrackerOptions& d) {
       return std::to_string(d.search.fullEvery) + "; " + std::to_string(d.trackFullEvery) + " with --track";
     }},
    {"--min-face", "PX",
     "the smallest face searched, its side in camera pixels (1 to 240): smaller faces are not "
     "found, and a larger minimum costs less CPU",
     true, [](Invocation& call, const std::string& v) { return setWhole(call.options.search.minFace, v, 1, kLargestFace, "pixels"); },
     [](const TrackerOptions&) { return "the cascade's own, " + std::to_string(TrackerOptions::kDefaultCascadeWindow); }},
    {"--max-face", "PX", "the largest face searched, its side in camera pixels (1 to 240)", true,
     [](Invocation& call, const std::string& v) { return setWhole(call.options.search.maxFace, v, 1, kLargestFace, "pixels"); },
     [](const TrackerOptions&) { return std::string("the whole picture"); }},
    {"--cascade", "FILE",
     "detect faces with this OpenCV cascade file (Haar or LBP), such as "
     "lbpcascade_frontalface_improved.xml of Debian's opencv-data, in /usr/share/opencv4/lbpcascades/",
     true,
     [](Invocation& call, const std::string& value) {
       // An empty value reaches here only through "--cascade=": the file itself is loaded and
       // checked later, once the command line is accepted.
       if (value.empty()) return std::string("not a file name");
       call.options.cascade = value;
       return std::string();
     },
     [](const TrackerOptions&) { return std::string("the frontal-face Haar cascade"); }},
    {"--fps", "N", "frames per second of the loop, and so of the report (1 to 60)", true,
     [](Invocation& call, const std::string& v) { return setWhole(call.options.fps, v, 1, 60, "frames per second"); },
     [](const TrackerOptions& d) { return std::to_string(d.fps); }},
    {"--no-window", nullptr, "run without a window or display, at the same frame rate", true,
     [](Invocation& call, const std::string&) {
       call.options.noWindow = true;
       return std::string();
     },
     noDefault},
    {"--gestures", nullptr,
     "fit 68 landmarks on the followed face and send, after each report, a bundle of what the "
     "face does: /found, /pose/... and /gesture/... (loads the landmark model at start, a second or more)",
     true,
     [](Invocation& call, const std::string&) {
       call.options.gestures = true;
       return std::string();
     },
     noDefault},
    {"--landmarks", nullptr, "with --gestures: add /raw, the 68 points in camera pixels, to that bundle", true,
     [](Invocation& call, const std::string&) {
       call.options.rawLandmarks = true;
       return std::string();
     },
     noDefault},
    {"--track", nullptr,
     "follow each face by its 68 landmarks from frame to frame, through any tilt of the head, search "
     "the whole picture only every --full-search-every frames, and follow, count and send only what "
     "the landmarks' check judges a face (loads the landmark model at start)",
     true,
     [](Invocation& call, const std::string&) {
       call.options.track = true;
       return std::string();
     },
     noDefault},
    {"--smooth", nullptr,
     "smooth every value read from landmarks, and the people's places and sizes, with the 1-euro "
     "filter on the camera frames' times: steady when still, quick when moving",
     true,
     [](Invocation& call, const std::string&) {
       call.options.smooth = true;
       return std::string();
     },
     noDefault},
    {"--smooth-cutoff", "HZ", "with --smooth: the filter's cutoff when still, in Hz (above 0)", true,
     [](Invocation& call, const std::string& v) {
       call.smoothValueGiven = true;
       return setPositive(call.options.smoothCutoff, v, "a frequency in Hz above 0");
     },
     [](const TrackerOptions& d) { return numberShown(d.smoothCutoff); }},
    {"--smooth-speed", "BETA",
     "with --smooth: how much faster the filter follows a moving value (0 or more; 0: a steady "
     "low-pass filter)",
     true,
     [](Invocation& call, const std::string& v) {
       call.smoothValueGiven = true;
       return setNonNegative(call.options.smoothSpeed, v, "a number of 0 or more");
     },
     [](const TrackerOptions& d) { return numberShown(d.smoothSpeed); }},
    {"--landmark-model", "FILE", "with --gestures or --track: dlib's 68-point shape predictor to fit with", true,
     [](Invocation& call, const std::string& value) {
       if (value.empty()) return std::string("not a file name");
       call.options.landmarkModel = value;
       // Recorded separately because the default model path is already set, so the value alone
       // cannot show whether the option was given.
       call.landmarkModelGiven = true;
       return std::string();
     },
     [](const TrackerOptions& d) { return d.landmarkModel; }},
    {"--help", nullptr, "print this help and exit", true,
     [](Invocation& call, const std::string&) {
       // parseCommandLine returns as soon as help or version is set, so later arguments are not
       // checked.
       call.action = Invocation::Action::help;
       return std::string();
     },
     noDefault},
    {"--version", nullptr, "print the version and exit", true,
     [](Invocation& call, const std::string&) {
       call.action = Invocation::Action::version;
       return std::string();
     },
     noDefault},
};

const OptionSpec* findOption(Program program, const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    // A tracker-only option asked of replay gives nullptr, and so the same "unknown option"
    // message as a misspelling.
    if (name == spec.name && (program == Program::tracker || spec.forReplay)) return &spec;
  }
  return nullptr;
}

Invocation failed(Program program, const std::string& line) {
  Invocation call;
  call.action = Invocation::Action::fail;
  // startUpLine formats the message as the program's one start-up line; the rest of the returned
  // Invocation is left at its defaults.
  call.error = startUpLine(program, line);
  return call;
}

// Help text in a column from kHelpColumn to kHelpWidth, starting on a line
// that already holds `used` characters.
constexpr size_t kHelpColumn = 24;
constexpr size_t kHelpWidth = 79;

std::string wrapped(const std::string& text, size_t used) {
  std::string out;
  size_t column = used;
  // A head that leaves fewer than two spaces before the help column starts the text on its own
  // line: with used 12 the text starts after 12 spaces, with used 23 it starts on a fresh line
  // after 24 spaces.
  if (column + 2 > kHelpColumn) {
    out += "\n";
    column = 0;
  }
  out.append(kHelpColumn - column, ' ');
  column = kHelpColumn;
  std::istringstream words(text);
  bool first = true;
  for (std::string word; words >> word;) {
    // A word that would pass column 79 starts a new indented line; the first word never wraps, so
    // a word wider than the column still fits on one line by itself.
    if (!first && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out + "\n";
}

// Printed bare, as the whole error, when replay is run without FILE.
const char* kReplayUsage =
    "usage: facetracker-replay FILE [OPTION]...  (a video, or an image sequence such as "
    "frame_%03d.png; see --help)";

}  // namespace

// Shared with the check after a non-default cascade is loaded, whose window is only known then, so
// both cases read alike.
std::string maxFaceBelowWindow(int32_t maxFace, int32_t window) {
  return "--max-face " + std::to_string(maxFace) + " is below " + std::to_string(window) +
         ", the smallest face the cascade finds: no face would ever be found";
}

const char* programName(Program program) {
  return program == Program::tracker ? "facetracker" : "facetracker-replay";
}

Invocation parseCommandLine(Program program, const std::vector<std::string>& arguments) {
  Invocation call;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Anything not starting with '-', a lone "-", and everything after "--" is positional: the
    // tracker takes none and replay exactly one FILE.
    if (optionsEnded || argument.size() < 2 || argument.compare(0, 1, "-") != 0) {
      if (program == Program::tracker) return failed(program, "unexpected argument " + inQuotes(argument) + " (see --help)");
      if (!call.file.empty()) return failed(program, "one FILE only, not " + inQuotes(call.file) + " and " + inQuotes(argument));
      call.file = argument;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // The name ends at the first '=', so "--send=host:9000" splits into "--send" and "host:9000";
    // a value may itself contain '='.
    const size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* spec = findOption(program, name);
    if (spec == nullptr) return failed(program, "unknown option " + inQuotes(name) + " (see --help)");
    std::string value;
    if (spec->valueName == nullptr) {
      if (equals != std::string::npos) return failed(program, name + " takes no value");
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as the value even when it looks like an option: "--send
      // --found" tries to read "--found" as HOST:PORT.
      value = arguments[++i];
    } else {
      return failed(program, name + " needs a value: " + spec->valueName);
    }
    const std::string wrong = spec->apply(call, value);
    // The message quotes the value as given: "--fps '0': not a whole number of frames per second
    // from 1 to 60".
    if (!wrong.empty()) return failed(program, name + " " + inQuotes(value) + ": " + wrong);
    // --list-cameras does not return here, so a bad argument after it is still reported, but the
    // combination checks below are skipped.
    if (call.action == Invocation::Action::help || call.action == Invocation::Action::version) return call;
  }
  // Said rather than ignored: they change nothing without what they add to.
  if (call.action == Invocation::Action::run) {
    const TrackerOptions& o = call.options;
    // The combination checks run only for a run, after every argument is read, so they hold
    // whatever order the options came in.
    if (o.rawLandmarks && !o.gestures) {
      return failed(program, "--landmarks adds to the gesture report: give --gestures too");
    }
    if (call.landmarkModelGiven && !o.fitsLandmarks()) {
      return failed(program, "--landmark-model is for the gesture report or --track: give --gestures or --track too");
    }
    if (call.smoothValueGiven && !o.smooth) {
      return failed(program, "--smooth-cutoff and --smooth-speed set the smoothing: give --smooth too");
    }
    if (o.track && o.search.near) {
      return failed(program, "--track follows faces by their landmarks: --search-near would change nothing, leave it out");
    }
  }
  if (call.action == Invocation::Action::run) {
    const FaceSearch::Settings& search = call.options.search;
    if (call.fullSearchEveryGiven && !search.near && !call.options.track) {
      return failed(program, "--full-search-every is for --search-near or --track: give one of them too");
    }
    // A maxFace of 0 is treated as no limit, and the check is skipped.
    if (search.maxFace > 0 && search.maxFace < search.minFace) {
      return failed(program, "--max-face " + std::to_string(search.maxFace) + " is below --min-face " +
                                 std::to_string(search.minFace));
    }
    // Another cascade's smallest face is known once it is loaded (main).
    if (call.options.cascade.empty() && search.maxFace > 0 && search.maxFace < TrackerOptions::kDefaultCascadeWindow) {
      return failed(program, maxFaceBelowWindow(search.maxFace, TrackerOptions::kDefaultCascadeWindow));
    }
  }
  // Checked last, so "facetracker-replay --help" and "--version" work without FILE.
  if (program == Program::replay && call.file.empty() && call.action == Invocation::Action::run) {
    Invocation usage;
    usage.action = Invocation::Action::fail;
    usage.error = kReplayUsage;
    return usage;
  }
  return call;
}

std::string usageText(Program program) {
  std::ostringstream out;
  if (program == Program::tracker) {
    out << "usage: facetracker [OPTION]...\n"
           "Tracks the widest face in front of a camera and sends its place and size as OSC.\n";
  } else {
    out << "usage: facetracker-replay FILE [OPTION]...\n"
           "The face tracker on a recorded video or an image sequence (such as frame_%03d.png)\n"
           "in place of a camera, played at 30 frames per second and looped.\n";
  }
  out << "\nOptions:\n";
  // Defaults come from a fresh TrackerOptions, so the help text shows the same values a run would
  // start from.
  const TrackerOptions defaults;
  for (const OptionSpec& spec : kOptions) {
    if (program == Program::replay && !spec.forReplay) continue;
    // Each head is "  --name VALUE", and wrapped() places the help after it at column 24.
    const std::string head = std::string("  ") + spec.name + (spec.valueName ? std::string(" ") + spec.valueName : "");
    std::string text = spec.help;
    const std::string shown = spec.shownDefault(defaults);
    // An empty shown default leaves out the "(default ...)" part entirely.
    if (!shown.empty()) text += " (default " + shown + ")";
    out << head << wrapped(text, head.size());
  }
  out << "\nEvery drawn frame (30 per second, or --fps) sends to each destination three\n"
         "UDP datagrams, each an OSC bundle (time tag 1) holding one message with one\n"
         "float:\n"
         "  /face/x     marker centre x, -0.5 (left) to 0.5 (right)\n"
         "  /face/y     marker centre y, -0.5 (top) to 0.5 (bottom)\n"
         "  /face/size  marker side as a fraction of the picture's width\n"
         "and with --found a fourth, /face/found (int32 1 or 0). With --gestures one more\n"
         "datagram follows: one bundle of /found (int32 1 while landmarks are fitted on\n"
         "the followed face; then also /score, /pose/position, /pose/scale,\n"
         "/pose/orientation,\n"
         "/gesture/mouth/width, /gesture/mouth/height, /gesture/eyebrow/left and /right,\n"
         "/gesture/eye/left and /right, /gesture/jaw, /gesture/nostrils, and with\n"
         "--landmarks /raw; /score says how sure the check is that the fit is a face).\n"
         "With --faces, a bundle follows: /faces/frame, /faces/alive, /faces/enter,\n"
         "/faces/leave, /faces/face (and with --gestures, after each fitted face,\n"
         "/faces/score, /faces/pose, /faces/gesture, with --landmarks /faces/raw).\n"
         "\nEscape or closing the window ends the program with status 0. A bad command\n"
         "line gets one line on standard error and status 2, before anything is sent.\n";
  return out.str();
}

std::string versionText(Program program) {
  return std::string(programName(program)) + " " + FACETRACKER_VERSION + "\n";
}

std::string cameraListText() {
  const auto devices = ofListCaptureDevices();
  // The indices printed are positions in the same list setCamera checks an index against.
  if (devices.empty()) return "no capture devices found\n";
  std::ostringstream out;
  for (size_t i = 0; i < devices.size(); ++i) {
    const std::string& card = devices[i].card;
    // An empty card name is shown as a device that could not be opened or queried, so the line
    // still keeps its index and node.
    out << i << " " << devices[i].path << " " << (card.empty() ? "(could not be opened or queried)" : card) << "\n";
  }
  return out.str();
}

namespace {

// Prints what the user asked for. A failed write (a full disk, a closed
// pipe) is a failure of the command: one line on standard error, status 1.
int printAsked(Program program, const std::string& text) {
  // errno is cleared first so that a reason left from earlier calls is not reported for this
  // write.
  errno = 0;
  std::fputs(text.c_str(), stdout);
  // fflush pushes out any buffered text, so a closed pipe or full disk is caught here; ferror also
  // catches errors from the fputs itself.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno;
  // When no errno was set, a generic message is given in place of strerror(0).
  return failAtStart(program, std::string("write error: ") +
                                  (error != 0 ? std::strerror(error) : "cannot write to standard output"),
                     1);
}

}  // namespace

int finishWithoutRunning(Program program, const Invocation& invocation) {
  switch (invocation.action) {
    case Invocation::Action::help:
      return printAsked(program, usageText(program));
    case Invocation::Action::version:
      return printAsked(program, versionText(program));
    case Invocation::Action::listCameras:
      return printAsked(program, cameraListText());
    case Invocation::Action::fail:
      // The error is already a formatted start-up line (or the replay usage line), so it is passed
      // on unchanged.
      say(Channel::startUp, invocation.error);
      return 2;
    case Invocation::Action::run:
      // Nothing is printed for run: the 0 returned is the same as for a printed help, so it does
      // not tell the two apart.
      break;
  }
  return 0;
}
