// Several people as a user meets them: the real facetracker-replay, without
// a window, on a scene pasted together from the face photographs (three
// faces moving slowly, one leaving halfway and coming back when the
// recording starts over), with --faces 3, and on a crowd of 32, with --tuio
// and --send to ports of a Node listener that decodes the people report
// with the `osc` package and TUIO 1.1 with tuio-client's Tuio11Client
// (tuio/listen.mjs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <map>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Paths.h"
#include "Process.h"
#include "Scenes.h"
#include "ofxOscSender.h"
#include "ofImage.h"
#include "ofxCvHaarFinder.h"

using namespace std::chrono_literals;
using testsupport::Process;

namespace {

// ---- The scene ---------------------------------------------------------------

// A triangle wave from 0 up to `amplitude` and back, one pixel a frame.
int wave(int frame, int amplitude) {
  const int phase = frame % (2 * amplitude);
  return phase < amplitude ? phase : 2 * amplitude - phase;
}

// A face photograph cut out around its face, scaled, and pasted at a place
// that changes from frame to frame.
struct Pasted {
  const char* name;
  cv::Rect crop;
  double scale;
  cv::Rect face;  // the face in the photograph, as the fixtures' README gives it
  cv::Point (*place)(int frame);
  int lastFrame;  // shown in frames 0 to lastFrame

  // Where the face's centre is in the scene, in pixels.
  cv::Point2d centre(int frame) const {
    const cv::Point at = place(frame);
    return {at.x + (face.x + face.width / 2.0 - crop.x) * scale, at.y + (face.y + face.height / 2.0 - crop.y) * scale};
  }
};

// 180 frames (6 s): the astronaut top left and Messi top right, moving to and
// fro by 30 pixels for the whole recording; the basketball player at the
// bottom, moving right a pixel a frame, gone after frame 89. Every motion of
// the faces that stay has a period that divides 180, so they do not jump
// when the replay starts over; the one that left comes back then, far
// outside the gate of where it was last seen however many frames a busy
// machine skips.
constexpr int kFrames = 180;
const Pasted kFaces[] = {
    {"astronaut.png", {80, 16, 162, 162}, 0.5, {100, 36, 122, 122},
     [](int f) { return cv::Point(10 + wave(f, 30), 8); }, kFrames - 1},
    {"messi.png", {121, 56, 70, 70}, 1.3, {145, 74, 31, 31},
     [](int f) { return cv::Point(220 - wave(f, 30), 8 + wave(f, 45) / 3); }, kFrames - 1},
    {"basketball.png", {42, 33, 64, 64}, 1.5, {58, 49, 32, 32},
     [](int f) { return cv::Point(90 + f, 140); }, 89},
};
constexpr int kLeaver = 2;

std::vector<cv::Mat> makeScene() {
  std::vector<cv::Mat> cutOut;
  for (const Pasted& p : kFaces) {
    cv::Mat part;
    cv::resize(testsupport::fixture(p.name)(p.crop), part, cv::Size(), p.scale, p.scale, cv::INTER_AREA);
    cutOut.push_back(part);
  }
  std::vector<cv::Mat> frames;
  for (int f = 0; f < kFrames; ++f) {
    cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(128, 128, 128));
    for (size_t i = 0; i < std::size(kFaces); ++i) {
      if (f > kFaces[i].lastFrame) continue;
      cutOut[i].copyTo(frame(cv::Rect(kFaces[i].place(f), cutOut[i].size())));
    }
    frames.push_back(frame);
  }
  return frames;
}

// A face's centre stays in this box (fractions of the picture) while it
// moves; a marker following it stays in it too.
struct Region {
  double left = 1, top = 1, right = 0, bottom = 0;
  bool holds(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

Region regionOf(const Pasted& p) {
  // About a quarter of a face: more than a detection's wobble and a
  // marker's lag, less than the distance between any two faces.
  const double margin = 16;
  Region r;
  for (int f = 0; f <= p.lastFrame; ++f) {
    const cv::Point2d c = p.centre(f);
    r.left = std::min(r.left, (c.x - margin) / 320);
    r.right = std::max(r.right, (c.x + margin) / 320);
    r.top = std::min(r.top, (c.y - margin) / 240);
    r.bottom = std::max(r.bottom, (c.y + margin) / 240);
  }
  return r;
}

// Which face's region holds (x, y), or -1.
int faceAt(double x, double y) {
  for (size_t i = 0; i < std::size(kFaces); ++i) {
    if (regionOf(kFaces[i]).holds(x, y)) return static_cast<int>(i);
  }
  return -1;
}

// ---- What the listener printed ----------------------------------------------

struct TuioEvent {
  std::string kind;  // "add", "update", "remove"
  int id;
  double x, y, w = 0, h = 0;
};

struct PeopleBundle {
  int frame = 0;
  std::vector<int> alive, entered, left;
  struct Face {
    int id;
    double x, y, size;
  };
  std::vector<Face> faces;
  std::vector<std::string> tagErrors;
};

struct Heard {
  std::vector<TuioEvent> cursors, blobs;
  std::vector<std::pair<std::string, int>> fseqs;  // profile, f
  std::vector<PeopleBundle> bundles;
};

Heard parse(const std::string& output) {
  Heard heard;
  PeopleBundle pending;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "cursor" || what == "blob") {
      TuioEvent e;
      words >> e.kind >> e.id >> e.x >> e.y;
      if (what == "blob") {
        words >> e.w >> e.h;
        heard.blobs.push_back(e);
      } else {
        heard.cursors.push_back(e);
      }
    } else if (what == "fseq") {
      std::string profile;
      int f = 0;
      words >> profile >> f;
      heard.fseqs.emplace_back(profile, f);
    } else if (what == "people") {
      std::string address, tags;
      words >> address >> tags;
      const auto expectTags = [&](const std::string& expected) {
        if (tags != expected) pending.tagErrors.push_back(address + " " + tags);
      };
      std::vector<double> values;
      for (double v; words >> v;) values.push_back(v);
      if (address == "/faces/frame") {
        expectTags("i");
        pending.frame = values.empty() ? -1 : static_cast<int>(values[0]);
      } else if (address == "/faces/alive") {
        expectTags(values.empty() ? "-" : std::string(values.size(), 'i'));
        for (const double v : values) pending.alive.push_back(static_cast<int>(v));
      } else if (address == "/faces/enter" || address == "/faces/leave") {
        expectTags("i");
        (address == "/faces/enter" ? pending.entered : pending.left).push_back(static_cast<int>(values.at(0)));
      } else if (address == "/faces/face") {
        expectTags("ifff");
        pending.faces.push_back({static_cast<int>(values.at(0)), values.at(1), values.at(2), values.at(3)});
      } else {
        pending.tagErrors.push_back("unexpected " + address);
      }
    } else if (what == "bundle") {
      heard.bundles.push_back(pending);
      pending = PeopleBundle();
    }
  }
  return heard;
}

// The first event of `kind` for a face's region after position `from`.
std::optional<size_t> firstIn(const std::vector<TuioEvent>& events, size_t from, const std::string& kind, int face) {
  for (size_t i = from; i < events.size(); ++i) {
    if (events[i].kind == kind && faceAt(events[i].x, events[i].y) == face) return i;
  }
  return std::nullopt;
}

// Done when the leaver's person was removed and a new one came back in its place.
bool leaverCameBack(const Heard& heard) {
  const auto gone = firstIn(heard.cursors, 0, "remove", kLeaver);
  return gone && firstIn(heard.cursors, *gone, "add", kLeaver) && heard.bundles.size() > 10;
}

// ---- The listener and the program ---------------------------------------------

// The Node listener, started; its two ports.
struct Listener {
  Process process{{NODE_PROGRAM, testsupport::sourceDir() + "/tests/app/tuio/listen.mjs"}};
  std::string tuioPort, peoplePort;

  // Waits for the ports the listener prints first; false if it never does.
  bool start() {
    std::string ports;
    const bool started = testsupport::eventually(
        [&] {
          const std::string out = process.standardOutput();
          if (out.find('\n') == std::string::npos) return false;
          ports = out.substr(0, out.find('\n'));
          return true;
        },
        60s);
    std::istringstream words(ports);
    std::string word;
    words >> word >> tuioPort >> peoplePort;
    return started && word == "ports";
  }

  // Sends a mark to each port, and waits until the listener printed both:
  // then it has printed everything sent to it before.
  bool markedEverythingBefore() {
    ofxOscMessage mark;
    mark.assignAddress("/listen/mark");
    for (const std::string& port : {tuioPort, peoplePort}) {
      ofxOscSender sender;
      sender.openTarget("127.0.0.1", std::stoi(port));
      sender.transmitMessage(mark);
    }
    return testsupport::eventually(
        [&] {
          const std::string out = process.standardOutput();
          return out.find("\nmark tuio\n") != std::string::npos && out.find("\nmark people\n") != std::string::npos;
        },
        60s);
  }
};

// ---- The test ------------------------------------------------------------------

TEST(PeopleProgram, TheSceneIsWhatTheFinderSeesInEveryFrame) {
  // What the rest relies on: in every frame the real finder sees only the
  // pasted faces, each near its place, and none stays unseen for long.
  const std::vector<cv::Mat> frames = makeScene();
  ofxCvHaarFinder finder;
  ASSERT_TRUE(finder.loadClassifier(testsupport::cascadePath()));
  std::vector<int> missedInARow(std::size(kFaces), 0), longestMiss(std::size(kFaces), 0);
  for (int f = 0; f < kFrames; ++f) {
    ofImage image;
    image.setFromPixels(frames[f].data, 320, 240, OF_IMAGE_COLOR, false);
    finder.findHaarObjects(image);
    std::vector<bool> seen(std::size(kFaces), false);
    for (const ofxCvRegion& region : finder.foundRegions) {
      const ofPoint c = region.boundingBox.getCenter();
      const int face = faceAt(c.x / 320.0, c.y / 240.0);
      ASSERT_GE(face, 0) << "frame " << f << ": a detection at " << c.x << ", " << c.y << " that is no pasted face";
      ASSERT_LE(f, kFaces[face].lastFrame) << "frame " << f << ": " << kFaces[face].name << " seen after it left";
      ASSERT_FALSE(seen[face]) << "frame " << f << ": " << kFaces[face].name << " seen twice";
      seen[face] = true;
    }
    for (size_t i = 0; i < std::size(kFaces); ++i) {
      if (f > kFaces[i].lastFrame) continue;
      missedInARow[i] = seen[i] ? 0 : missedInARow[i] + 1;
      longestMiss[i] = std::max(longestMiss[i], missedInARow[i]);
    }
  }
  for (size_t i = 0; i < std::size(kFaces); ++i) {
    // Far from the 15 draws after which a person leaves, and the frames
    // before and after a miss confirm a face.
    EXPECT_LE(longestMiss[i], 2) << kFaces[i].name;
  }
}

TEST(PeopleProgram, EveryPersonComesAndGoesAsTheSceneSaysInTheReportAndInTuio) {
  testsupport::ImageSequence recording("facetracker-people");
  for (const cv::Mat& frame : makeScene()) recording.add(frame);

  Listener heardBy;
  ASSERT_TRUE(heardBy.start()) << "the listener did not start: " << heardBy.process.standardError();
  Process& listener = heardBy.process;
  const std::string& tuioPort = heardBy.tuioPort;
  const std::string& peoplePort = heardBy.peoplePort;

  // A wider gate than the default: on a busy machine the program may skip
  // frames, and a face moves a pixel a frame.
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording.pattern(),
                   "--no-window", "--faces", "3", "--gate", "24", "--tuio", "127.0.0.1:" + tuioPort, "--send",
                   "127.0.0.1:" + peoplePort},
                  {{}, testsupport::buildDir()});
  // Read until the leaver came back (about 7 s of the recording), reading
  // the listener's whole output four times a second.
  Heard heard;
  testsupport::eventually(
      [&] {
        heard = parse(listener.standardOutput());
        return leaverCameBack(heard) || !tracker.isRunning() || !listener.isRunning();
      },
      150s, 250ms);
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(30s), 0);
  EXPECT_EQ(tracker.standardError(), "");
  // The listener has printed all the program sent once it has printed a mark
  // sent to each of its ports after the program ended.
  EXPECT_TRUE(heardBy.markedEverythingBefore()) << "the listener printed no mark";
  EXPECT_EQ(listener.standardError(), "");
  heard = parse(listener.standardOutput());
  ASSERT_TRUE(leaverCameBack(heard)) << heard.cursors.size() << " cursor events, " << heard.bundles.size()
                                     << " people bundles; the leaver was not removed and added again";

  // TUIO, as Tuio11Client saw it. Each id belongs to one face for good.
  std::map<int, int> faceOfId;
  const auto belongs = [&](const TuioEvent& e, const char* profile) {
    const int face = faceAt(e.x, e.y);
    EXPECT_GE(face, 0) << profile << " " << e.kind << " " << e.id << " at " << e.x << ", " << e.y;
    const auto [it, first] = faceOfId.emplace(e.id, face);
    EXPECT_EQ(it->second, face) << profile << " id " << e.id << " moved to another face";
  };
  for (const TuioEvent& e : heard.cursors) belongs(e, "cursor");
  for (const TuioEvent& e : heard.blobs) belongs(e, "blob");

  // Added: 1, 2 and 3, one for each face; removed: the leaver's, once;
  // then a new id, 4, for the leaver coming back; nothing else.
  std::vector<std::string> story;
  for (const TuioEvent& e : heard.cursors) {
    if (e.kind != "update") story.push_back(e.kind + " " + std::to_string(e.id));
  }
  ASSERT_GE(story.size(), 5u);
  std::set<int> firstThree;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(story[i].rfind("add ", 0), 0u) << story[i];
    firstThree.insert(faceOfId[std::stoi(story[i].substr(4))]);
  }
  EXPECT_EQ(firstThree, (std::set<int>{0, 1, 2})) << "one person for each face";
  const int leaverId = [&] {
    for (const auto& [id, face] : faceOfId)
      if (face == kLeaver) return id;
    return 0;
  }();
  EXPECT_EQ(std::vector<std::string>(story.begin(), story.begin() + 3),
            (std::vector<std::string>{"add 1", "add 2", "add 3"}));
  EXPECT_EQ(std::vector<std::string>(story.begin() + 3, story.begin() + 5),
            (std::vector<std::string>{"remove " + std::to_string(leaverId), "add 4"}));
  EXPECT_EQ(faceOfId[4], kLeaver);
  EXPECT_EQ(story.size(), 5u) << "nobody else came or went";
  EXPECT_GT(heard.cursors.size(), 60u) << "the people who stayed were updated as they moved";

  // Blobs come and go with the cursors, as wide as high in picture pixels.
  std::vector<std::string> blobStory;
  for (const TuioEvent& e : heard.blobs) {
    if (e.kind != "update") blobStory.push_back(e.kind + " " + std::to_string(e.id));
    EXPECT_NEAR(e.h, e.w * 320 / 240, 1e-6) << "blob " << e.id;
    EXPECT_GT(e.w, 0.05) << "blob " << e.id;
  }
  EXPECT_EQ(blobStory, story);

  // fseq: the cursor and blob bundles of a draw share one, and it grows.
  ASSERT_GE(heard.fseqs.size(), 2u);
  int previous = 0;
  for (size_t i = 0; i + 1 < heard.fseqs.size(); i += 2) {
    EXPECT_EQ(heard.fseqs[i].first, "/tuio/2Dcur");
    EXPECT_EQ(heard.fseqs[i + 1].first, "/tuio/2Dblb");
    EXPECT_EQ(heard.fseqs[i + 1].second, heard.fseqs[i].second);
    EXPECT_GT(heard.fseqs[i].second, previous) << "fseq " << i / 2;
    previous = heard.fseqs[i].second;
  }

  // The people report, as the `osc` package decoded it: a bundle every
  // draw, counted from 1; alive follows from enter and leave; a face for
  // everyone alive, in the same face's region as in TUIO.
  std::vector<std::string> reportStory;
  std::vector<int> alive;
  for (size_t b = 0; b < heard.bundles.size(); ++b) {
    const PeopleBundle& bundle = heard.bundles[b];
    SCOPED_TRACE("people bundle " + std::to_string(b + 1));
    EXPECT_TRUE(bundle.tagErrors.empty()) << bundle.tagErrors.front();
    EXPECT_EQ(bundle.frame, static_cast<int>(b) + 1);
    for (const int id : bundle.left) {
      alive.erase(std::remove(alive.begin(), alive.end(), id), alive.end());
      reportStory.push_back("remove " + std::to_string(id));
    }
    for (const int id : bundle.entered) {
      alive.push_back(id);
      reportStory.push_back("add " + std::to_string(id));
    }
    std::sort(alive.begin(), alive.end());
    ASSERT_EQ(bundle.alive, alive);
    ASSERT_EQ(bundle.faces.size(), alive.size());
    for (size_t i = 0; i < alive.size(); ++i) {
      const PeopleBundle::Face& f = bundle.faces[i];
      EXPECT_EQ(f.id, alive[i]);
      EXPECT_EQ(faceAt(f.x + 0.5, f.y + 0.5), faceOfId[f.id]) << "id " << f.id << " at " << f.x << ", " << f.y;
      EXPECT_GT(f.size, 0.1) << "id " << f.id;
    }
  }
  // The report may have gone on for a draw or two after the listener's
  // last TUIO line was read: it starts with TUIO's story.
  ASSERT_GE(reportStory.size(), story.size());
  EXPECT_EQ(std::vector<std::string>(reportStory.begin(), reportStory.begin() + story.size()), story);
}

// ---- A crowd ----------------------------------------------------------------------

constexpr size_t kLargestDatagram = 1472;  // an Ethernet packet's payload over IPv4 and UDP

// What the listener printed of a crowd, message by message.
struct CrowdHeard {
  std::vector<std::pair<std::string, size_t>> datagrams;  // port, bytes
  struct Message {
    std::string address;
    std::vector<double> values;
  };
  std::vector<std::vector<Message>> peopleBundles;
  struct Held {
    std::string profile;
    int fseq;
    std::string cursors, blobs;
  };
  std::vector<Held> held;
};

CrowdHeard parseCrowd(const std::string& output) {
  CrowdHeard heard;
  std::vector<CrowdHeard::Message> bundle;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "datagram") {
      std::string port;
      size_t bytes = 0;
      words >> port >> bytes;
      heard.datagrams.emplace_back(port, bytes);
    } else if (what == "people") {
      CrowdHeard::Message m;
      std::string tags;
      words >> m.address >> tags;
      for (double v; words >> v;) m.values.push_back(v);
      bundle.push_back(m);
    } else if (what == "bundle") {
      heard.peopleBundles.push_back(std::move(bundle));
      bundle.clear();
    } else if (what == "held") {
      CrowdHeard::Held h;
      words >> h.profile >> h.fseq >> h.cursors >> h.blobs;
      heard.held.push_back(h);
    }
  }
  return heard;
}

// "1,2,...,n"
std::string idsUpTo(int n) {
  std::string ids;
  for (int id = 1; id <= n; ++id) ids += (id > 1 ? "," : "") + std::to_string(id);
  return ids;
}

// Draws whose people bundles hold all `people` faces.
size_t drawsWithEveryone(const CrowdHeard& heard, size_t people) {
  std::map<int, size_t> faces;  // by /faces/frame
  for (const auto& bundle : heard.peopleBundles) {
    if (bundle.empty() || bundle.front().address != "/faces/frame" || bundle.front().values.empty()) continue;
    for (const auto& m : bundle) faces[static_cast<int>(bundle.front().values[0])] += m.address == "/faces/face";
  }
  return std::count_if(faces.begin(), faces.end(), [&](const auto& f) { return f.second == people; });
}

TEST(PeopleProgram, ACrowdGoesOutInDatagramsOfOnePacketWithEveryoneInEveryFrame) {
  constexpr int kPeople = 32;
  const cv::Mat crowd = testsupport::largeCrowdScene(kPeople);
  {
    // What the rest relies on: the real finder sees every face of the crowd.
    ofxCvHaarFinder finder;
    ASSERT_TRUE(finder.loadClassifier(testsupport::cascadePath()));
    ofImage image;
    image.setFromPixels(crowd.data, 320, 240, OF_IMAGE_COLOR, false);
    finder.findHaarObjects(image);
    ASSERT_EQ(finder.foundRegions.size(), static_cast<size_t>(kPeople));
  }
  testsupport::ImageSequence recording("facetracker-crowd");
  recording.add(crowd);

  Listener listener;
  ASSERT_TRUE(listener.start()) << "the listener did not start: " << listener.process.standardError();
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording.pattern(),
                   "--no-window", "--faces", std::to_string(kPeople), "--tuio", "127.0.0.1:" + listener.tuioPort,
                   "--send", "127.0.0.1:" + listener.peoplePort},
                  {{}, testsupport::buildDir()});
  // Thirty draws with everyone in them.
  CrowdHeard heard;
  testsupport::eventually(
      [&] {
        heard = parseCrowd(listener.process.standardOutput());
        return drawsWithEveryone(heard, kPeople) >= 30 || !tracker.isRunning() || !listener.process.isRunning();
      },
      150s, 250ms);
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(30s), 0);
  EXPECT_EQ(tracker.standardError(), "");
  EXPECT_TRUE(listener.markedEverythingBefore()) << "the listener printed no mark";
  EXPECT_EQ(listener.process.standardError(), "");
  heard = parseCrowd(listener.process.standardOutput());
  ASSERT_GE(drawsWithEveryone(heard, kPeople), 30u);

  // Every datagram on both ports fits a packet; the crowd did need more
  // than one of each.
  std::map<std::string, size_t> largest;
  for (const auto& [port, bytes] : heard.datagrams) {
    EXPECT_LE(bytes, kLargestDatagram) << port;
    largest[port] = std::max(largest[port], bytes);
  }
  EXPECT_GT(largest["tuio"], kLargestDatagram / 2);
  EXPECT_GT(largest["people"], kLargestDatagram / 2);

  // The people report: each draw's bundles start with /faces/frame (the
  // draw's number, from 1 on) and the whole /faces/alive; together they
  // hold enter, leave, then one /faces/face for each person alive, in the
  // order of the ids.
  struct Draw {
    int frame;
    std::vector<int> alive;
    std::vector<std::string> order;  // enter, leave, face: what followed the heads
    std::vector<int> faces;
    size_t bundles = 0;
  };
  std::vector<Draw> draws;
  for (const auto& bundle : heard.peopleBundles) {
    ASSERT_GE(bundle.size(), 2u);
    ASSERT_EQ(bundle[0].address, "/faces/frame");
    ASSERT_EQ(bundle[1].address, "/faces/alive");
    const int frame = static_cast<int>(bundle[0].values.at(0));
    std::vector<int> alive(bundle[1].values.begin(), bundle[1].values.end());
    if (draws.empty() || draws.back().frame != frame) {
      EXPECT_EQ(frame, draws.empty() ? 1 : draws.back().frame + 1) << "a draw missing or out of order";
      draws.push_back({frame, alive, {}, {}, 0});
    }
    Draw& draw = draws.back();
    ++draw.bundles;
    EXPECT_EQ(alive, draw.alive) << "frame " << frame << ": the same alive list in each bundle";
    for (size_t i = 2; i < bundle.size(); ++i) {
      const std::string kind = bundle[i].address.substr(std::string("/faces/").size());
      draw.order.push_back(kind);
      if (kind == "face") draw.faces.push_back(static_cast<int>(bundle[i].values.at(0)));
    }
  }
  size_t splitDraws = 0;
  for (const Draw& draw : draws) {
    SCOPED_TRACE("frame " + std::to_string(draw.frame));
    EXPECT_EQ(draw.faces, draw.alive) << "every person's face once, in order";
    EXPECT_TRUE(std::is_sorted(draw.order.begin(), draw.order.end(), [](const std::string& a, const std::string& b) {
      const auto rank = [](const std::string& k) { return k == "enter" ? 0 : k == "leave" ? 1 : 2; };
      return rank(a) < rank(b);
    })) << "enter, leave, then the faces";
    splitDraws += draw.bundles > 1;
  }
  EXPECT_GE(splitDraws, 30u) << "the crowd's draws come in several bundles";
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws.back().alive.size(), static_cast<size_t>(kPeople));

  // TUIO, as Tuio11Client took it: from the first frame after which it held
  // everyone (ids 1 to 32), as cursors and as blobs, it holds everyone after
  // every bundle, and every frame's fseq comes in both profiles.
  const std::string everyone = idsUpTo(kPeople);
  const auto entered = std::find_if(heard.held.begin(), heard.held.end(), [&](const CrowdHeard::Held& h) {
    return h.cursors == everyone && h.blobs == everyone;
  });
  ASSERT_NE(entered, heard.held.end()) << "Tuio11Client never held everyone";
  std::map<std::string, std::set<int>> frames;  // by profile
  for (auto h = entered; h != heard.held.end(); ++h) {
    EXPECT_EQ(h->cursors, everyone) << h->profile << " fseq " << h->fseq;
    EXPECT_EQ(h->blobs, everyone) << h->profile << " fseq " << h->fseq;
    frames[h->profile].insert(h->fseq);
  }
  for (const std::string profile : {"/tuio/2Dcur", "/tuio/2Dblb"}) {
    SCOPED_TRACE(profile);
    const std::set<int>& seen = frames[profile];
    ASSERT_GE(seen.size(), 20u);
    EXPECT_EQ(static_cast<size_t>(*seen.rbegin() - *seen.begin() + 1), seen.size()) << "a frame missing";
  }
}

}  // namespace
