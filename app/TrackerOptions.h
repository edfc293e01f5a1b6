#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where a face report goes: a host name or numeric IPv4 address, and a UDP port.
struct ReportDestination {
  std::string host;
  int32_t port = 0;
  // The numeric IPv4 address the host resolved to when the command line was
  // read ("192.168.1.255"); the report is sent there. Empty: the sender looks
  // the host up itself when it opens (the built-in destination).
  std::string address;
};

// Everything a user can choose on the command line. The defaults are the
// program's built-in behaviour: a bare `facetracker` runs with exactly these.
struct TrackerOptions {
  // The camera: an index among the machine's capture devices, or, when
  // cameraPath is not empty, that device node (--camera /dev/videoN).
  int cameraIndex = 1;
  std::string cameraPath;

  // Every report goes to each of these, in order.
  std::vector<ReportDestination> destinations{{"localhost", 12345, ""}};

  // Following: the most the marker moves per draw (camera pixels), the most
  // its side changes per draw, and the gate: a face is accepted when its
  // centre and size together moved less than this since the previous draw.
  float maxStep = 25.0f;
  float maxSizeStep = 10.0f;
  float gate = 10.0f;

  // Adds "/face/found" (int32 1 or 0) after "/face/size" to each report; a
  // face counts as gone after lostAfter draws without an accepted one.
  bool reportFound = false;
  int32_t lostAfter = 15;

  // Runs the same loop with no window and no GL context at all.
  bool noWindow = false;
};
