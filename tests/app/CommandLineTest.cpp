// Command lines of both programs and what each gets: the options, or the one
// error line on standard error with exit status 2.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "ofCameraSource.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

using Args = std::vector<std::string>;
using Check = std::function<void(const Invocation&)>;

// Expectations for a line that sets nothing: it checks the bare tracker line and a replay line
// with only its FILE, so both programs share these defaults. EXPECT_EQ on floats needs exactly
// equal values, which holds for whole numbers such as 25 and 10 stored as float.
void defaults(const Invocation& call) {
  const TrackerOptions& o = call.options;
  EXPECT_EQ(o.cameraIndex, 1);
  EXPECT_EQ(o.cameraPath, "");
  // ASSERT rather than EXPECT: on a wrong count it returns from this function before
  // destinations[0] is read, so an empty list is never indexed.
  ASSERT_EQ(o.destinations.size(), 1u);
  EXPECT_EQ(o.destinations[0].host, "localhost");
  EXPECT_EQ(o.destinations[0].port, 12345);
  EXPECT_EQ(o.destinations[0].address, "") << "the built-in destination is looked up as before";
  EXPECT_EQ(o.tracking.maxStep, 25.0f);
  EXPECT_EQ(o.tracking.maxSizeStep, 10.0f);
  EXPECT_EQ(o.tracking.gate, 10.0f);
  EXPECT_FALSE(o.reportFound);
  EXPECT_EQ(o.tracking.lostAfter, 15);
  EXPECT_FALSE(o.noWindow);
  EXPECT_EQ(o.faces, 0);
  EXPECT_TRUE(o.tuioDestinations.empty());
  // peopleFollowed() is a method, not a field; the accepted cases below expect 0 here, the --faces
  // count when one is given, and 32 for --tuio without --faces.
  EXPECT_EQ(o.peopleFollowed(), 0) << "nobody followed beside the one marker";
  EXPECT_FALSE(o.gestures);
  EXPECT_FALSE(o.rawLandmarks);
  // The same path is expected in the bare --gestures case and quoted as the default in the help
  // test, so a change here must be made in all three places.
  EXPECT_EQ(o.landmarkModel, "/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
}

// The test's own record for writing expected destinations as brace lists; it is compared field by
// field with the parsed destinations, not with a whole object.
struct Destination {
  std::string host;
  int port;
  std::string address;
};

// Builds a Check that compares the whole destinations list in order, so count and position both
// matter: the second --send must be the second entry. The expected list is captured by value, so
// the lambda stays valid after the temporary argument in kAccepted is gone.
Check sendsTo(std::vector<Destination> expected) {
  return [expected](const Invocation& call) {
    const auto& got = call.options.destinations;
    // On a size mismatch this ASSERT returns from the lambda only, skipping the loop so neither
    // vector is indexed past its end; the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Streaming i into each failure names the entry that differs.
      EXPECT_EQ(got[i].host, expected[i].host) << i;
      EXPECT_EQ(got[i].port, expected[i].port) << i;
      EXPECT_EQ(got[i].address, expected[i].address) << i;
    }
  };
}

// One command line that must parse without error: the program, its arguments after the program
// name, the action expected, a Check run on the result, and the FILE it should yield.
struct Accepted {
  Program program;
  Args args;
  Invocation::Action action;
  Check check;
  // Defaults to empty, so tracker, help and version entries need not name a file and still expect
  // call.file to be empty.
  std::string file = "";
};

// Table walked by AcceptedLinesFillTheOptions. Options may come before or after a replay FILE, in
// both '--opt value' and '--opt=value' forms. Boundary values that pass sit here, while their
// neighbours just outside (port 0 and 65536, --lost-after 2147483648, --fps 61) sit in kRefused.
// --help wins over a later unknown option, as the second --help entry shows.
const Accepted kAccepted[] = {
    {Program::tracker, {}, Invocation::Action::run, defaults},
    {Program::replay, {"a.avi"}, Invocation::Action::run, defaults, "a.avi"},
    {Program::tracker, {"--send", "127.0.0.1:9000"}, Invocation::Action::run,
     sendsTo({{"127.0.0.1", 9000, "127.0.0.1"}})},
    {Program::tracker, {"--send", "localhost:9000", "--send=127.0.0.2:1", "--send", "127.0.0.1:65535"},
     Invocation::Action::run,
     sendsTo({{"localhost", 9000, "127.0.0.1"}, {"127.0.0.2", 1, "127.0.0.2"}, {"127.0.0.1", 65535, "127.0.0.1"}})},
    {Program::tracker, {"--send", "255.255.255.255:9000"}, Invocation::Action::run,
     sendsTo({{"255.255.255.255", 9000, "255.255.255.255"}})},
    {Program::replay, {"--send", "127.0.0.1:9000", "x.png", "--send", "127.0.0.1:9001"}, Invocation::Action::run,
     sendsTo({{"127.0.0.1", 9000, "127.0.0.1"}, {"127.0.0.1", 9001, "127.0.0.1"}}), "x.png"},
    {Program::tracker,
     {"--gate", "12.5", "--max-step=40", "--max-size-step", "0.5", "--lost-after", "1", "--found", "--no-window"},
     Invocation::Action::run,
     [](const Invocation& call) {
       EXPECT_EQ(call.options.tracking.gate, 12.5f);
       // '--max-step=40' sets the same field as the spaced form would.
       EXPECT_EQ(call.options.tracking.maxStep, 40.0f);
       EXPECT_EQ(call.options.tracking.maxSizeStep, 0.5f);
       EXPECT_EQ(call.options.tracking.lostAfter, 1);
       EXPECT_TRUE(call.options.reportFound);
       EXPECT_TRUE(call.options.noWindow);
     }},
    {Program::replay, {"--gate", "1e3", "--lost-after", "2147483647", "f.avi", "--found"}, Invocation::Action::run,
     [](const Invocation& call) {
       // '1e3' is read as 1000, so exponent notation counts as a number, while '0x10' and '10px'
       // are refused in kRefused.
       EXPECT_EQ(call.options.tracking.gate, 1000.0f);
       // 2147483647 is the largest int and the top of --lost-after's stated range; one more is
       // refused.
       EXPECT_EQ(call.options.tracking.lostAfter, 2147483647);
       EXPECT_TRUE(call.options.reportFound);
     },
     "f.avi"},
    // People: --faces alone, --tuio alone (up to 32 then), both, and the
    // report destinations left as they were.
    {Program::tracker, {"--faces", "3", "--tuio", "127.0.0.1:3333", "--tuio=localhost:3334"}, Invocation::Action::run,
     [](const Invocation& call) {
       EXPECT_EQ(call.options.faces, 3);
       // With --faces given, peopleFollowed() is that count even when --tuio is also present.
       EXPECT_EQ(call.options.peopleFollowed(), 3);
       ASSERT_EQ(call.options.tuioDestinations.size(), 2u);
       EXPECT_EQ(call.options.tuioDestinations[0].address, "127.0.0.1");
       EXPECT_EQ(call.options.tuioDestinations[0].port, 3333);
       EXPECT_EQ(call.options.tuioDestinations[1].host, "localhost");
       // A name given to --tuio is resolved while the line is parsed, so localhost is expected as
       // 127.0.0.1.
       EXPECT_EQ(call.options.tuioDestinations[1].address, "127.0.0.1");
       EXPECT_EQ(call.options.tuioDestinations[1].port, 3334);
       // Calling the built Check at once reuses sendsTo inside a custom check: --tuio leaves the
       // report destinations at the single built-in one, whose address stays empty.
       sendsTo({{"localhost", 12345, ""}})(call);
     }},
    {Program::replay, {"f.avi", "--tuio", "127.0.0.1:3333", "--send", "127.0.0.1:9000"}, Invocation::Action::run,
     [](const Invocation& call) {
       EXPECT_EQ(call.options.faces, 0) << "no people report";
       // Without --faces, --tuio alone makes 32 people followed while faces stays 0, so the people
       // count and the people report are set apart.
       EXPECT_EQ(call.options.peopleFollowed(), 32);
       ASSERT_EQ(call.options.tuioDestinations.size(), 1u);
       sendsTo({{"127.0.0.1", 9000, "127.0.0.1"}})(call);
     },
     "f.avi"},
    {Program::tracker, {"--faces=1"}, Invocation::Action::run,
     [](const Invocation& call) {
       // --faces=1 follows one person and needs no --tuio.
       EXPECT_EQ(call.options.peopleFollowed(), 1);
       EXPECT_TRUE(call.options.tuioDestinations.empty());
     }},
    {Program::tracker, {"--faces", "32"}, Invocation::Action::run,
     [](const Invocation& call) { EXPECT_EQ(call.options.peopleFollowed(), 32); }},
    {Program::tracker, {"--gestures"}, Invocation::Action::run,
     [](const Invocation& call) {
       EXPECT_TRUE(call.options.gestures);
       EXPECT_FALSE(call.options.rawLandmarks);
       // --gestures alone keeps the built-in model path and leaves raw landmarks off.
       EXPECT_EQ(call.options.landmarkModel, "/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
     }},
    {Program::replay, {"--landmark-model", "m.dat", "f.avi", "--landmarks", "--gestures"}, Invocation::Action::run,
     [](const Invocation& call) {
       // Options before the replay FILE still count; --landmarks passes here only because
       // --gestures is present too, since kRefused refuses it alone.
       EXPECT_TRUE(call.options.gestures);
       EXPECT_TRUE(call.options.rawLandmarks);
       EXPECT_EQ(call.options.landmarkModel, "m.dat");
     },
     "f.avi"},
    // The light search: everything off by default, each option on its own.
    {Program::tracker, {}, Invocation::Action::run,
     [](const Invocation& call) {
       // A bare line leaves the light search off; 0 for minFace and maxFace means no limit was
       // given, matching the help's defaults of the cascade's own 24 and the whole picture.
       EXPECT_FALSE(call.options.search.near);
       EXPECT_EQ(call.options.search.fullEvery, 10);
       EXPECT_EQ(call.options.search.minFace, 0);
       EXPECT_EQ(call.options.search.maxFace, 0);
       EXPECT_EQ(call.options.cascade, "");
       // 30 is the frame rate the help quotes as the default.
       EXPECT_EQ(call.options.fps, 30);
     }},
    {Program::replay, {"f.avi", "--search-near", "--full-search-every=1", "--min-face", "240", "--max-face", "240",
                       "--cascade", "lbp.xml", "--fps", "60"},
     Invocation::Action::run,
     [](const Invocation& call) {
       EXPECT_TRUE(call.options.search.near);
       EXPECT_EQ(call.options.search.fullEvery, 1);
       // An equal minimum and maximum are accepted; only a maximum below the minimum is refused.
       EXPECT_EQ(call.options.search.minFace, 240);
       EXPECT_EQ(call.options.search.maxFace, 240);
       EXPECT_EQ(call.options.cascade, "lbp.xml");
       EXPECT_EQ(call.options.fps, 60);
     },
     "f.avi"},
    {Program::tracker, {"--search-near", "--full-search-every", "1000", "--min-face", "1", "--fps", "1"},
     Invocation::Action::run,
     [](const Invocation& call) {
       // 1000 is the upper bound of --full-search-every and 1 the lower bound of --fps, both
       // inclusive.
       EXPECT_EQ(call.options.search.fullEvery, 1000);
       EXPECT_EQ(call.options.search.minFace, 1);
       EXPECT_EQ(call.options.search.maxFace, 0) << "a minimum alone leaves the largest face unlimited";
       EXPECT_EQ(call.options.fps, 1);
     }},
    {Program::tracker, {"--max-face", "30"}, Invocation::Action::run,
     [](const Invocation& call) { EXPECT_EQ(call.options.search.maxFace, 30); }},
    // Following by landmarks and smoothing: off by default, their own
    // defaults, each setting taken.
    {Program::tracker, {}, Invocation::Action::run,
     [](const Invocation& call) {
       // Landmark following and smoothing are off by default, yet their settings already hold
       // values: 30 frames between full searches, cutoff 0.5, speed 10.
       EXPECT_FALSE(call.options.track);
       EXPECT_EQ(call.options.trackFullEvery, 30);
       EXPECT_FALSE(call.options.smooth);
       EXPECT_EQ(call.options.smoothCutoff, 0.5);
       EXPECT_EQ(call.options.smoothSpeed, 10.0);
       // fitsLandmarks() is false on a bare line; the --track case below expects it true without
       // --gestures.
       EXPECT_FALSE(call.options.fitsLandmarks());
     }},
    {Program::replay, {"f.avi", "--track", "--full-search-every", "7", "--smooth", "--smooth-cutoff", "0.1",
                       "--smooth-speed", "0", "--landmark-model", "m.dat"},
     Invocation::Action::run,
     [](const Invocation& call) {
       EXPECT_TRUE(call.options.track);
       // With --track, --full-search-every fills trackFullEvery.
       EXPECT_EQ(call.options.trackFullEvery, 7);
       EXPECT_FALSE(call.options.search.near) << "the whole picture, every 7th frame";
       EXPECT_TRUE(call.options.smooth);
       EXPECT_EQ(call.options.smoothCutoff, 0.1);
       // A speed of 0 is accepted, while a cutoff of 0 and a negative speed are refused in
       // kRefused.
       EXPECT_EQ(call.options.smoothSpeed, 0.0);
       EXPECT_EQ(call.options.landmarkModel, "m.dat");
       EXPECT_TRUE(call.options.fitsLandmarks()) << "--track loads the model without --gestures";
       EXPECT_FALSE(call.options.gestures);
     },
     "f.avi"},
    // The last of a repeated option counts.
    {Program::tracker, {"--gate", "3", "--gate", "4"}, Invocation::Action::run,
     [](const Invocation& call) { EXPECT_EQ(call.options.tracking.gate, 4.0f); }},
    // After "--" everything is a FILE, even a name that starts with '-'.
    {Program::replay, {"--", "--found"}, Invocation::Action::run,
     [](const Invocation& call) { EXPECT_FALSE(call.options.reportFound); }, "--found"},
    {Program::tracker, {"--help"}, Invocation::Action::help, [](const Invocation&) {}},
    {Program::tracker, {"--help", "--no-such-option"}, Invocation::Action::help, [](const Invocation&) {}},
    {Program::replay, {"--help"}, Invocation::Action::help, [](const Invocation&) {}},
    {Program::tracker, {"--version"}, Invocation::Action::version, [](const Invocation&) {}},
    {Program::replay, {"--version"}, Invocation::Action::version, [](const Invocation&) {}},
    {Program::tracker, {"--list-cameras"}, Invocation::Action::listCameras, [](const Invocation&) {}},
};

// Renders a case as the program's name followed by each argument after one space, for
// SCOPED_TRACE, so a failure inside a loop names the line that caused it; empty args give the name
// alone.
std::string describe(Program program, const Args& args) {
  std::string text = programName(program);
  for (const auto& a : args) text += " " + a;
  return text;
}

// Runs every kAccepted case in one test; a failing case is known by its trace, not by a test name.
TEST(CommandLine, AcceptedLinesFillTheOptions) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(describe(c.program, c.args));
    const Invocation call = parseCommandLine(c.program, c.args);
    // Checks on the options of a refused line would mean nothing, so this ASSERT ends the whole
    // test at the first refusal, and the cases after it are not run.
    ASSERT_EQ(call.error, "");
    // For these cases the action is run, help, version or listCameras.
    EXPECT_EQ(call.action, c.action);
    EXPECT_EQ(call.file, c.file);
    // Custom checks run last, after error, action and file; the help, version and list-cameras
    // entries pass an empty one.
    c.check(call);
  }
}

// One command line that must be refused, with the exact text expected on standard error.
struct Refused {
  Program program;
  Args args;
  std::string line;  // on standard error, without its line feed
};

const Refused kRefused[] = {
    {Program::tracker, {"--bogus"}, "facetracker: unknown option '--bogus' (see --help)"},
    {Program::tracker, {"-x"}, "facetracker: unknown option '-x' (see --help)"},
    {Program::tracker, {"camera"}, "facetracker: unexpected argument 'camera' (see --help)"},
    {Program::replay, {"--camera", "1", "a.avi"}, "facetracker-replay: unknown option '--camera' (see --help)"},
    {Program::replay, {"--list-cameras"}, "facetracker-replay: unknown option '--list-cameras' (see --help)"},
    {Program::replay, {"a.avi", "b.avi"}, "facetracker-replay: one FILE only, not 'a.avi' and 'b.avi'"},
    {Program::replay, {"--found"},
     "usage: facetracker-replay FILE [OPTION]...  (a video, or an image sequence such as frame_%03d.png; see --help)"},
    // Missing values, and values given to flags.
    {Program::tracker, {"--send"}, "facetracker: --send needs a value: HOST:PORT"},
    {Program::tracker, {"--camera"}, "facetracker: --camera needs a value: N|/dev/videoN"},
    {Program::replay, {"a.avi", "--gate"}, "facetracker-replay: --gate needs a value: PX"},
    {Program::tracker, {"--no-window=yes"}, "facetracker: --no-window takes no value"},
    {Program::tracker, {"--found="}, "facetracker: --found takes no value"},
    {Program::tracker, {"--gestures=yes"}, "facetracker: --gestures takes no value"},
    {Program::tracker, {"--gestures", "--landmark-model"}, "facetracker: --landmark-model needs a value: FILE"},
    {Program::tracker, {"--gestures", "--landmark-model="}, "facetracker: --landmark-model '': not a file name"},
    // What adds to the gesture report is refused without it.
    {Program::tracker, {"--landmarks"}, "facetracker: --landmarks adds to the gesture report: give --gestures too"},
    {Program::replay, {"a.avi", "--landmark-model", "m.dat"},
     "facetracker-replay: --landmark-model is for the gesture report or --track: give --gestures or --track too"},
    // The light search's values, and what only --search-near uses.
    {Program::tracker, {"--fps", "0"}, "facetracker: --fps '0': not a whole number of frames per second from 1 to 60"},
    {Program::tracker, {"--fps", "61"}, "facetracker: --fps '61': not a whole number of frames per second from 1 to 60"},
    {Program::tracker, {"--fps", "29.97"},
     "facetracker: --fps '29.97': not a whole number of frames per second from 1 to 60"},
    {Program::tracker, {"--min-face", "0"}, "facetracker: --min-face '0': not a whole number of pixels from 1 to 240"},
    {Program::tracker, {"--min-face", "241"}, "facetracker: --min-face '241': not a whole number of pixels from 1 to 240"},
    {Program::replay, {"a.avi", "--max-face", "big"},
     "facetracker-replay: --max-face 'big': not a whole number of pixels from 1 to 240"},
    {Program::tracker, {"--max-face", "-5"}, "facetracker: --max-face '-5': not a whole number of pixels from 1 to 240"},
    {Program::tracker, {"--min-face", "60", "--max-face", "59"}, "facetracker: --max-face 59 is below --min-face 60"},
    {Program::tracker, {"--max-face", "40", "--min-face", "41"}, "facetracker: --max-face 40 is below --min-face 41"},
    // Below the frontal-face cascade's window nothing is ever found.
    {Program::tracker, {"--max-face", "23"},
     "facetracker: --max-face 23 is below 24, the smallest face the cascade finds: no face would ever be found"},
    {Program::tracker, {"--search-near", "--full-search-every", "0"},
     "facetracker: --full-search-every '0': not a whole number of frames from 1 to 1000"},
    {Program::tracker, {"--search-near", "--full-search-every", "1001"},
     "facetracker: --full-search-every '1001': not a whole number of frames from 1 to 1000"},
    {Program::tracker, {"--full-search-every", "5"},
     "facetracker: --full-search-every is for --search-near or --track: give one of them too"},
    {Program::tracker, {"--search-near=yes"}, "facetracker: --search-near takes no value"},
    {Program::tracker, {"--track", "--search-near"},
     "facetracker: --track follows faces by their landmarks: --search-near would change nothing, leave it out"},
    {Program::tracker, {"--smooth-cutoff", "2"},
     "facetracker: --smooth-cutoff and --smooth-speed set the smoothing: give --smooth too"},
    {Program::tracker, {"--smooth", "--smooth-cutoff", "0"},
     "facetracker: --smooth-cutoff '0': not a frequency in Hz above 0"},
    {Program::tracker, {"--smooth", "--smooth-speed", "-1"},
     "facetracker: --smooth-speed '-1': not a number of 0 or more"},
    {Program::tracker, {"--track=yes"}, "facetracker: --track takes no value"},
    {Program::tracker, {"--cascade="}, "facetracker: --cascade '': not a file name"},
    {Program::tracker, {"--cascade"}, "facetracker: --cascade needs a value: FILE"},
    // HOST:PORT.
    {Program::tracker, {"--send", "localhost"},
     "facetracker: --send 'localhost': not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)"},
    {Program::tracker, {"--send", ":9000"},
     "facetracker: --send ':9000': not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)"},
    {Program::tracker, {"--send", "localhost:"},
     "facetracker: --send 'localhost:': not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)"},
    {Program::tracker, {"--send=::1:9000"},
     "facetracker: --send '::1:9000': not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)"},
    {Program::tracker, {"--send", "localhost:0"}, "facetracker: --send 'localhost:0': port '0' is not a number from 1 to 65535"},
    {Program::tracker, {"--send", "localhost:65536"},
     "facetracker: --send 'localhost:65536': port '65536' is not a number from 1 to 65535"},
    {Program::tracker, {"--send", "localhost:-1"}, "facetracker: --send 'localhost:-1': port '-1' is not a number from 1 to 65535"},
    {Program::tracker, {"--send", "localhost:+80"}, "facetracker: --send 'localhost:+80': port '+80' is not a number from 1 to 65535"},
    {Program::tracker, {"--send", "localhost:80x"}, "facetracker: --send 'localhost:80x': port '80x' is not a number from 1 to 65535"},
    {Program::tracker, {"--send", "localhost:99999999999999999999"},
     "facetracker: --send 'localhost:99999999999999999999': port '99999999999999999999' is not a number from 1 to 65535"},
    {Program::replay, {"a.avi", "--send", "no-such-host.invalid:9000"},
     "facetracker-replay: --send 'no-such-host.invalid:9000': host 'no-such-host.invalid' does not resolve to an IPv4 address"},
    {Program::tracker, {"--send", "256.1.1.1:9000"},
     "facetracker: --send '256.1.1.1:9000': host '256.1.1.1' does not resolve to an IPv4 address"},
    {Program::tracker, {"--send", "0.0.0.0:9000"},
     "facetracker: --send '0.0.0.0:9000': host '0.0.0.0' resolves to 0.0.0.0, which is no destination"},
    // All of 0.0.0.0/8 is "this network"; "1" is 0.0.0.1, as inet_aton reads it.
    {Program::tracker, {"--tuio", "1:3333"},
     "facetracker: --tuio '1:3333': host '1' resolves to 0.0.0.1, which is no destination"},
    {Program::replay, {"a.avi", "--send", "0.255.255.255:9000"},
     "facetracker-replay: --send '0.255.255.255:9000': host '0.255.255.255' resolves to 0.255.255.255, which is no "
     "destination"},
    // One destination given twice would receive every datagram twice.
    {Program::tracker, {"--send", "127.0.0.1:9000", "--send", "127.0.0.1:9000"},
     "facetracker: --send '127.0.0.1:9000': the same destination as --send '127.0.0.1:9000': it would receive "
     "everything twice"},
    {Program::tracker, {"--send", "localhost:9000", "--send", "127.0.0.1:9000"},
     "facetracker: --send '127.0.0.1:9000': the same destination as --send 'localhost:9000' (127.0.0.1:9000): it "
     "would receive everything twice"},
    {Program::replay, {"a.avi", "--tuio", "127.0.0.1:3333", "--faces", "2", "--tuio", "127.0.0.1:3333"},
     "facetracker-replay: --tuio '127.0.0.1:3333': the same destination as --tuio '127.0.0.1:3333': it would "
     "receive everything twice"},
    // A bad destination after a good one still fails the whole line.
    {Program::tracker, {"--send", "127.0.0.1:9000", "--send", "127.0.0.1:0"},
     "facetracker: --send '127.0.0.1:0': port '0' is not a number from 1 to 65535"},
    // Cameras.
    {Program::tracker, {"--camera", "one"},
     "facetracker: --camera 'one': not a capture device index (0, 1, ...) or a /dev/video path"},
    {Program::tracker, {"--camera", "-1"},
     "facetracker: --camera '-1': not a capture device index (0, 1, ...) or a /dev/video path"},
    {Program::tracker, {"--camera", "2147483648"},
     "facetracker: --camera '2147483648': not a capture device index (0, 1, ...) or a /dev/video path"},
    {Program::tracker, {"--camera", "/dev/video-none"}, "facetracker: --camera '/dev/video-none': no such device"},
    {Program::tracker, {"--camera=/dev/null"},
     "facetracker: --camera '/dev/null': not a capture device (see --list-cameras)"},
    // Tuning values.
    {Program::tracker, {"--gate", "nan"}, "facetracker: --gate 'nan': not a number of pixels above 0"},
    {Program::tracker, {"--gate", "inf"}, "facetracker: --gate 'inf': not a number of pixels above 0"},
    {Program::tracker, {"--gate", "-inf"}, "facetracker: --gate '-inf': not a number of pixels above 0"},
    {Program::tracker, {"--gate", "0"}, "facetracker: --gate '0': not a number of pixels above 0"},
    {Program::tracker, {"--max-step", "-5"}, "facetracker: --max-step '-5': not a number of pixels above 0"},
    {Program::tracker, {"--max-step", "ten"}, "facetracker: --max-step 'ten': not a number of pixels above 0"},
    {Program::tracker, {"--max-step", "10px"}, "facetracker: --max-step '10px': not a number of pixels above 0"},
    {Program::tracker, {"--max-step", "0x10"}, "facetracker: --max-step '0x10': not a number of pixels above 0"},
    {Program::tracker, {"--max-step="}, "facetracker: --max-step '': not a number of pixels above 0"},
    // Beyond a float's range, or so small that it rounds to 0.
    {Program::tracker, {"--max-size-step", "1e39"}, "facetracker: --max-size-step '1e39': not a number of pixels above 0"},
    {Program::tracker, {"--max-size-step", "1e-50"}, "facetracker: --max-size-step '1e-50': not a number of pixels above 0"},
    // People.
    {Program::tracker, {"--faces", "0"}, "facetracker: --faces '0': not a whole number of faces from 1 to 32"},
    {Program::tracker, {"--faces", "33"}, "facetracker: --faces '33': not a whole number of faces from 1 to 32"},
    {Program::tracker, {"--faces", "-1"}, "facetracker: --faces '-1': not a whole number of faces from 1 to 32"},
    {Program::replay, {"a.avi", "--faces=two"},
     "facetracker-replay: --faces 'two': not a whole number of faces from 1 to 32"},
    {Program::tracker, {"--faces"}, "facetracker: --faces needs a value: N"},
    {Program::tracker, {"--tuio"}, "facetracker: --tuio needs a value: HOST:PORT"},
    {Program::tracker, {"--tuio", "3333"},
     "facetracker: --tuio '3333': not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)"},
    {Program::tracker, {"--tuio", "127.0.0.1:70000"},
     "facetracker: --tuio '127.0.0.1:70000': port '70000' is not a number from 1 to 65535"},
    {Program::replay, {"a.avi", "--tuio", "127.0.0.1:3333", "--tuio", "no-such-host.invalid:3333"},
     "facetracker-replay: --tuio 'no-such-host.invalid:3333': host 'no-such-host.invalid' does not resolve to an IPv4 "
     "address"},
    {Program::tracker, {"--lost-after", "0"},
     "facetracker: --lost-after '0': not a whole number of draws from 1 to 2147483647"},
    {Program::tracker, {"--lost-after", "1.5"},
     "facetracker: --lost-after '1.5': not a whole number of draws from 1 to 2147483647"},
    {Program::tracker, {"--lost-after", "-3"},
     "facetracker: --lost-after '-3': not a whole number of draws from 1 to 2147483647"},
    {Program::tracker, {"--lost-after", "2147483648"},
     "facetracker: --lost-after '2147483648': not a whole number of draws from 1 to 2147483647"},
};

// For each refused line: the action must be fail, then finishWithoutRunning must print exactly
// that line on standard error, nothing on standard output, and return 2.
TEST(CommandLine, RefusedLinesGiveOneLineAndStatusTwo) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(describe(c.program, c.args));
    const Invocation call = parseCommandLine(c.program, c.args);
    // The message itself is kept in the invocation's error, as the camera test below reads it,
    // until finishWithoutRunning prints it.
    EXPECT_EQ(call.action, Invocation::Action::fail);
    // Capture starts after parsing, so only what finishWithoutRunning prints is compared; both
    // streams are read back with EXPECT, never ASSERT, so capture ends before the next case
    // starts.
    CaptureStdout();
    CaptureStderr();
    // finishWithoutRunning turns the invocation into the process's exit status: 2 for a refused
    // line here, 0 for help and version in the test below.
    const int status = finishWithoutRunning(c.program, call);
    // kRefused stores lines without their line feed; exactly one must follow, so a second line or
    // a missing feed fails.
    EXPECT_EQ(GetCapturedStderr(), c.line + "\n");
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(status, 2);
  }
}

// Indexes count the capture devices of this machine: the one past the last
// is refused with the count, and every one before it is taken.
TEST(CommandLine, CameraIndexIsAmongThisMachinesCaptureDevices) {
  // Depends on this machine: with two devices '0' and '1' are taken and '2' is refused with '2
  // found'; with none the loop is skipped and '0' is refused with '0 found'.
  const size_t count = ofListCaptureDevices().size();
  for (size_t i = 0; i < count; ++i) {
    const Invocation call = parseCommandLine(Program::tracker, {"--camera", std::to_string(i)});
    EXPECT_EQ(call.error, "");
    EXPECT_EQ(call.options.cameraIndex, static_cast<int>(i));
  }
  // The first index past the list; its message carries the number twice, as the index asked for
  // and as the count found, for example '--camera 3' with three devices gives 'no capture device 3
  // on this machine (3 found; see --list-cameras)'.
  const std::string past = std::to_string(count);
  EXPECT_EQ(parseCommandLine(Program::tracker, {"--camera", past}).error,
            "facetracker: --camera '" + past + "': no capture device " + past + " on this machine (" +
                std::to_string(count) + " found; see --list-cameras)");
}

// Both programs and both options: the text goes to standard output and matches exactly, standard
// error stays empty, and the status is 0.
TEST(CommandLine, HelpAndVersionArePrintedWithStatusZero) {
  for (const Program program : {Program::tracker, Program::replay}) {
    // Each pair joins an option with the text it must print; since the expected text comes from
    // usageText and versionText themselves, this checks where the text goes and the status, while
    // the wording is checked elsewhere.
    for (const auto& [option, text] :
         {std::pair{"--help", usageText(program)}, std::pair{"--version", versionText(program)}}) {
      CaptureStdout();
      CaptureStderr();
      // Parsing and finishing are chained so the status comes from the path a real --help or
      // --version line takes.
      EXPECT_EQ(finishWithoutRunning(program, parseCommandLine(program, {option})), 0);
      EXPECT_EQ(GetCapturedStdout(), text);
      EXPECT_EQ(GetCapturedStderr(), "");
    }
  }
  // The version text is pinned once: the tracker's name, a space, the FACETRACKER_VERSION macro
  // joined by literal concatenation, and a line feed, so the macro must expand to a string
  // literal.
  EXPECT_EQ(versionText(Program::tracker), "facetracker " FACETRACKER_VERSION "\n");
}

// The help states the defaults a bare program runs with, and what is sent.
// (Read with its line breaks and indentation as single spaces.)
std::string flowed(const std::string& text) {
  // Collapses each run of spaces and line feeds into one space and drops any before the first
  // other character; a trailing run still leaves one space. Example: '  a\n   b\n' becomes 'a b '.
  // Tabs are kept as they are.
  std::string out;
  for (const char c : text) {
    const bool space = c == ' ' || c == '\n';
    if (!space) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

// Each needle is searched in the flowed tracker help, so a line break or indentation inside it in
// the help text cannot make it miss.
TEST(CommandLine, HelpShowsTheDefaultsAndTheReport) {
  const std::string help = flowed(usageText(Program::tracker));
  for (const char* line : {"--camera N|/dev/videoN", "(default 1)", "--send HOST:PORT", "(default localhost:12345)",
                           "--max-step PX", "pixels (default 25)", "--max-size-step PX", "--gate PX", "(default 10)",
                           "--lost-after N", "without one (default 15)", "slows down (default 10)", "localhost:12345)", "--found", "--no-window", "--list-cameras",
                           "--help", "--version", "/face/x", "/face/y", "/face/size", "/face/found",
                           "--faces N", "--tuio HOST:PORT", "port 3333", "/faces/frame", "/faces/face", "--gestures",
                           "--landmarks", "--landmark-model FILE",
                           "(default /usr/share/dlib/shape_predictor_68_face_landmarks.dat)", "/found",
                           "/pose/orientation", "/gesture/nostrils", "/raw", "--search-near",
                           "--full-search-every K", "(default 10)", "--min-face PX", "(default the cascade's own, 24)",
                           "--max-face PX", "(default the whole picture)", "--cascade FILE", "--fps N",
                           "(1 to 60) (default 30)", "(30 per second, or --fps)"}) {
    // find proves only that the text appears somewhere, not beside which option; '(default 10)' is
    // listed twice and one occurrence satisfies both.
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  // The replay help is searched as printed, without flowing, and must leave out the camera options
  // the replay program refuses.
  const std::string replay = usageText(Program::replay);
  EXPECT_EQ(replay.find("--camera"), std::string::npos);
  EXPECT_EQ(replay.find("--list-cameras"), std::string::npos);
  EXPECT_NE(replay.find("--send HOST:PORT"), std::string::npos);
  EXPECT_NE(replay.find("--faces N"), std::string::npos);
  EXPECT_NE(replay.find("--tuio HOST:PORT"), std::string::npos);
  EXPECT_NE(replay.find("--gestures"), std::string::npos);
}

}  // namespace
