// The lighter ways to track, without a window: the near search against the
// full one on the face photographs and scenes made of them (the real cascade
// on every frame), the face size limits, and the loop's frame rate on the
// limiter's injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "HaarFaceDetector.h"
#include "OscReport.h"
#include "Paths.h"
#include "Process.h"
#include "Scenes.h"
#include "ScriptedFrameSource.h"
#include "UdpReceiver.h"
#include "ofAppBaseWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofFrameLimiter.h"
#include "testApp.h"

using namespace std::chrono_literals;
using testsupport::fixture;
using testsupport::shifted;

namespace {

const ofRectangle kWholePicture{0, 0, 320, 240};

// The real cascade, remembering every search: where it looked and what it found.
class RecordingDetector : public FaceDetector {
 public:
  struct Search {
    std::vector<SearchArea> areas;
    std::vector<ofRectangle> faces;
    // The whole picture at every size.
    bool full() const {
      return areas.size() == 1 && areas[0].region == kWholePicture && areas[0].minSide == 0 && areas[0].maxSide == 0;
    }
  };

  RecordingDetector() { EXPECT_TRUE(haar_.load(testsupport::cascadePath())); }

  const Detection& detect(const ofImage& frame, const std::vector<SearchArea>& areas) override {
    const Detection& found = haar_.detect(frame, areas);
    EXPECT_FALSE(found.failure) << found.failure.why();
    searches.push_back({areas, found.faces});
    return found;
  }
  double searchCost(const std::vector<SearchArea>& areas, int width, int height) const override {
    return haar_.searchCost(areas, width, height);
  }

  std::vector<Search> searches;

 private:
  HaarFaceDetector haar_;
};

// The tracker as the program builds it without a window, on a camera the
// test scripts, with the real cascade.
class PhotoTracker {
 public:
  explicit PhotoTracker(const FaceSearch::Settings& search, int32_t faces = 0) : app_(options(search, faces), source(), detector()) {
    app_.setup();
  }

  // One camera frame (BGR), then one draw.
  void show(const cv::Mat& picture, int times = 1) {
    for (int i = 0; i < times; ++i) {
      script_->push(picture);
      ASSERT_TRUE(testsupport::eventually(
          [&] {
            app_.update();
            return app_.grabber().isFrameNew();
          },
          60s))
          << "the frame never reached the tracker";
      app_.draw();
    }
  }

  const testApp& app() const { return app_; }
  const std::vector<RecordingDetector::Search>& searches() const { return detector_->searches; }

 private:
  static TrackerOptions options(const FaceSearch::Settings& search, int32_t faces) {
    TrackerOptions o;
    o.destinations.clear();
    o.noWindow = true;
    o.search = search;
    o.faces = faces;
    return o;
  }
  std::unique_ptr<ofFrameSource> source() { return std::make_unique<testsupport::ScriptedFrameSource>(script_); }
  std::unique_ptr<FaceDetector> detector() {
    auto d = std::make_unique<RecordingDetector>();
    detector_ = d.get();
    return d;
  }

  std::shared_ptr<testsupport::FrameScript> script_ = std::make_shared<testsupport::FrameScript>();
  RecordingDetector* detector_ = nullptr;  // owned by app_
  testApp app_;
};

FaceSearch::Settings near(int32_t fullEvery) {
  FaceSearch::Settings s;
  s.near = true;
  s.fullEvery = fullEvery;
  return s;
}

FaceSearch::Settings sizes(int32_t minFace, int32_t maxFace) {
  FaceSearch::Settings s;
  s.minFace = minFace;
  s.maxFace = maxFace;
  return s;
}

bool within(const ofRectangle& a, const ofRectangle& b, float pixels) {
  return std::abs(a.x - b.x) <= pixels && std::abs(a.y - b.y) <= pixels && std::abs(a.width - b.width) <= pixels &&
         std::abs(a.height - b.height) <= pixels;
}

bool holds(const std::vector<ofRectangle>& faces, const ofRectangle& face, float pixels) {
  return std::any_of(faces.begin(), faces.end(), [&](const ofRectangle& f) { return within(f, face, pixels); });
}

// The faces as text, sorted: the cascade's order depends on its threads.
std::string text(std::vector<ofRectangle> faces) {
  std::sort(faces.begin(), faces.end(),
            [](const ofRectangle& a, const ofRectangle& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  std::string out;
  for (const ofRectangle& f : faces) {
    out += "(" + std::to_string(static_cast<int>(f.x)) + ", " + std::to_string(static_cast<int>(f.y)) + ", " +
           std::to_string(static_cast<int>(f.width)) + ", " + std::to_string(static_cast<int>(f.height)) + ") ";
  }
  return out.empty() ? "none" : out;
}

// The face photograph `from` (BGR) with the square `face` of another pasted
// at `at`: a second face in the scene.
cv::Mat withFacePasted(const cv::Mat& picture, const cv::Mat& from, const cv::Rect& face, cv::Point at) {
  cv::Mat scene = picture.clone();
  from(face).copyTo(scene(cv::Rect(at, face.size())));
  return scene;
}

// The basketball player's face with a margin, pasted on the plain backdrop
// at the astronaut's top left.
cv::Mat astronautAndPlayer() {
  return withFacePasted(fixture("astronaut.png"), fixture("basketball.png"), {42, 33, 64, 64}, {8, 16});
}

TEST(NearSearch, FindsTheFollowedFaceWhereTheFullSearchDoesAndTheMarkerRestsWithinTwoPixels) {
  const struct {
    const char* name;
    cv::Mat picture;
    // Searched near the faces; else their areas would cost about as much as
    // the whole picture, which is searched instead.
    bool near;
  } cases[] = {
      {"astronaut", fixture("astronaut.png"), true},
      {"astronaut moved left and down", shifted(fixture("astronaut.png"), -40, 12), true},
      {"basketball", fixture("basketball.png"), true},
      {"basketball moved right and down", shifted(fixture("basketball.png"), 50, 30), true},
      {"messi: a small face beside a wider false one", fixture("messi.png"), false},
  };
  const int frames = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoTracker full(FaceSearch::Settings{});
    PhotoTracker light(near(10));
    full.show(c.picture, frames);
    light.show(c.picture, frames);

    // The default searches the whole picture on every frame.
    ASSERT_EQ(full.searches().size(), static_cast<size_t>(frames));
    for (const auto& s : full.searches()) ASSERT_TRUE(s.full());
    const std::vector<ofRectangle>& everyFace = full.searches().back().faces;
    ASSERT_FALSE(everyFace.empty());

    // The light tracker searched the whole picture until it followed the face
    // and then every tenth frame; in between only near the faces (where that
    // costs less), and there it found every face the full search finds, to
    // the pixel.
    int nearSearches = 0;
    for (size_t i = 0; i < light.searches().size(); ++i) {
      const auto& s = light.searches()[i];
      SCOPED_TRACE("frame " + std::to_string(i) + ": " + text(s.faces));
      if (s.full()) {
        EXPECT_EQ(text(s.faces), text(everyFace));
        continue;
      }
      ++nearSearches;
      // Near a face: at sizes near its own, and for a small face in a part
      // of the picture only.
      for (const SearchArea& area : s.areas) {
        EXPECT_GT(area.minSide, 0);
        EXPECT_GT(area.maxSide, 0);
        if (everyFace.size() == 1 && everyFace[0].width < 40) {
          EXPECT_NE(area.region, kWholePicture);
        }
      }
      for (const ofRectangle& face : everyFace) EXPECT_TRUE(holds(s.faces, face, 0)) << text({face});
    }
    if (c.near) {
      EXPECT_GE(nearSearches, frames * 8 / 10);
    } else {
      EXPECT_EQ(nearSearches, 0);
    }

    const FaceTracker& a = full.app().tracker();
    const FaceTracker& b = light.app().tracker();
    EXPECT_NEAR(b.smoothPos.x, a.smoothPos.x, 2);
    EXPECT_NEAR(b.smoothPos.y, a.smoothPos.y, 2);
    EXPECT_NEAR(b.smoothSize, a.smoothSize, 2);
    // At rest: on the full search's face.
    EXPECT_TRUE(a.isFound());
    EXPECT_TRUE(b.isFound());
  }
}

TEST(NearSearch, ASecondFaceIsFoundAtTheNextFullSearchAndFollowedNearFromThen) {
  const cv::Mat alone = fixture("astronaut.png");
  const cv::Mat both = astronautAndPlayer();
  const int fullEvery = 6;
  for (const int32_t people : {0, 4}) {
    SCOPED_TRACE(people == 0 ? "the widest face" : "people");
    PhotoTracker light(near(fullEvery), people);
    PhotoTracker full(FaceSearch::Settings{}, people);
    light.show(alone, 8);
    full.show(alone, 8);
    light.show(both, 2 * fullEvery);
    full.show(both, 2 * fullEvery);

    // The full search finds both from the frame the second face comes in.
    const auto& entered = full.searches()[8];
    ASSERT_EQ(entered.faces.size(), 2u) << text(entered.faces);
    const ofRectangle& player = entered.faces[0].width < entered.faces[1].width ? entered.faces[0] : entered.faces[1];

    // The light one does not see it until its next full search; from there
    // on it looks near it too and finds it in every frame.
    const auto& searches = light.searches();
    size_t firstFull = 0;
    for (size_t i = 8; i < searches.size() && firstFull == 0; ++i) {
      if (searches[i].full()) firstFull = i;
    }
    ASSERT_GT(firstFull, 8u) << "no near search after the second face came in";
    ASSERT_LT(firstFull, 8u + fullEvery);
    for (size_t i = 8; i < searches.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i) + ": " + text(searches[i].faces));
      EXPECT_EQ(holds(searches[i].faces, player, 2), i >= firstFull);
    }
    if (people > 0) {
      EXPECT_EQ(light.app().people()->people().size(), 2u);
      EXPECT_EQ(full.app().people()->people().size(), 2u);
    }
  }
}

TEST(NearSearch, AFaceThatLeftIsFoundAgainOnTheFrameItComesBack) {
  const cv::Mat face = fixture("astronaut.png");
  const cv::Mat empty = fixture("coffee_noface.png");
  const cv::Mat elsewhere = shifted(face, 45, -10);
  const struct {
    const char* name;
    int away;  // frames without the face
    cv::Mat back;
  } cases[] = {
      // Still followed: found by the near search around where it was.
      {"gone for 3 frames, back where it was", 3, face},
      // Counted lost (15 draws): every frame searches the whole picture.
      {"gone for 30 frames, back elsewhere", 30, elsewhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoTracker light(near(1000));
    PhotoTracker full(FaceSearch::Settings{});
    light.show(face, 20);
    light.show(empty, c.away);
    light.show(c.back, 40);
    full.show(c.back, 1);
    const ofRectangle expected = full.searches().back().faces.at(0);

    const auto& back = light.searches()[20 + c.away];
    EXPECT_TRUE(holds(back.faces, expected, 2)) << text(back.faces);
    // With a full search only every 1000 frames, the one that found it is
    // the near search while it is followed, and the full one once lost.
    EXPECT_EQ(back.full(), c.away > 15);
    const FaceTracker& t = light.app().tracker();
    EXPECT_NEAR(t.smoothPos.x, expected.x + expected.width / 2, 2);
    EXPECT_NEAR(t.smoothPos.y, expected.y + expected.height / 2, 2);
    EXPECT_NEAR(t.smoothSize, expected.width, 2);
  }
}

TEST(FaceSizes, LimitsDropExactlyTheFacesOutsideThem) {
  // Faces: astronaut 122, messi 31 and 66, basketball 32, the two-face scene
  // 122 and 32. A face well inside the limits is found to the pixel; one
  // within a quarter of a limit (the astronaut between 110 and 140) may be
  // placed a pixel or two off, as the cascade groups fewer of its hits.
  const struct {
    const char* picture;
    int32_t minFace, maxFace;
    float pixels;
  } cases[] = {
      {"astronaut.png", 100, 0, 0}, {"astronaut.png", 0, 100, 0},  {"astronaut.png", 110, 140, 2},
      {"messi.png", 40, 0, 0},      {"messi.png", 0, 50, 0},       {"messi.png", 20, 240, 0},
      {"basketball.png", 40, 0, 0}, {"basketball.png", 0, 40, 0},  {"two faces", 60, 0, 0},
      {"two faces", 0, 60, 0},      {"two faces", 24, 200, 0},
  };
  for (const auto& c : cases) {
    const std::string name = c.picture;
    SCOPED_TRACE(name + " from " + std::to_string(c.minFace) + " to " + std::to_string(c.maxFace));
    const cv::Mat picture = name == "two faces" ? astronautAndPlayer() : fixture(name);
    PhotoTracker every(FaceSearch::Settings{});
    PhotoTracker limited(sizes(c.minFace, c.maxFace));
    every.show(picture);
    limited.show(picture);
    std::vector<ofRectangle> inside;
    for (const ofRectangle& f : every.searches().back().faces) {
      if (f.width >= c.minFace && (c.maxFace == 0 || f.width <= c.maxFace)) inside.push_back(f);
    }
    const std::vector<ofRectangle>& found = limited.searches().back().faces;
    EXPECT_EQ(found.size(), inside.size()) << text(found) << "for " << text(inside);
    for (const ofRectangle& face : inside) EXPECT_TRUE(holds(found, face, c.pixels)) << text(found) << "for " << text({face});
  }
}

// A window that runs the app's hooks on a clock of its own: it starts at 0
// and moves only when the loop sleeps, and 2 ms for each frame's work.
// afterDraw runs after every draw hook.
class ClockedLoop : public ofAppBaseWindow {
 public:
  ClockedLoop(int32_t runMillis, std::function<void()> afterDraw)
      : runMillis_(runMillis), afterDraw_(std::move(afterDraw)) {}

  bool setupOpenGL(int, int, int) override { return true; }
  void initializeWindow() override {}
  // Runs until the clock reaches runMillis, then returns (a test's loop may).
  void runAppViaInfiniteLoop(ofBaseApp* app) override {
    app->setup();
    app->update();
    while (now_ < runMillis_) {
      app->draw();
      afterDraw_();
      now_ += 2;
      ++frames_;
      limiter_.pace(frames_);
      app->update();
    }
  }
  void setFrameRate(float rate) override { limiter_.setFrameRate(rate); }
  int32_t getWidth() const override { return 640; }
  int32_t getHeight() const override { return 480; }
  int32_t getFrameNum() const override { return frames_; }

 private:
  const int32_t runMillis_;
  const std::function<void()> afterDraw_;
  int32_t now_ = 0;
  int32_t frames_ = 0;
  ofFrameLimiter limiter_{[this] { return now_; }, [this](int32_t ms) { now_ += ms; }};
};

TEST(FrameRate, TheLoopAndTheReportRunAtTheRateAsked) {
  for (const int32_t fps : {1, 12, 30, 60}) {
    SCOPED_TRACE(std::to_string(fps) + " frames per second");
    testsupport::UdpReceiver listener;
    TrackerOptions options;
    options.noWindow = true;
    options.fps = fps;
    options.destinations = {{"127.0.0.1", listener.port(), "127.0.0.1"}};
    auto script = std::make_shared<testsupport::FrameScript>();
    // Take the datagrams queued after each draw, before a receive buffer
    // could fill.
    std::vector<testsupport::Bytes> datagrams;
    const auto take = [&] {
      for (auto d = listener.receive(0ms); d; d = listener.receive(0ms)) datagrams.push_back(std::move(*d));
    };
    // The window is the kit's one window from here on: it stays for the
    // rest of the process.
    static std::vector<std::unique_ptr<ClockedLoop>> loops;
    loops.push_back(std::make_unique<ClockedLoop>(10000, take));
    ClockedLoop* const loop = loops.back().get();
    ASSERT_TRUE(ofSetupOpenGL(loop, 640, 480, OF_WINDOW));
    auto* app = new testApp(options, std::make_unique<testsupport::ScriptedFrameSource>(script));
    loop->runAppViaInfiniteLoop(app);
    script->end();
    delete app;

    // Ten seconds of the clock: 10 x fps frames, give or take the budget's
    // whole milliseconds (60 per second is a frame every 16 ms).
    const int32_t frames = loop->getFrameNum();
    // The last draws' datagrams may still be on their way.
    const size_t sent = 3 * static_cast<size_t>(frames);
    if (datagrams.size() < sent) {
      for (auto& d : listener.receiveCount(sent - datagrams.size(), 60s)) datagrams.push_back(std::move(d));
    }
    EXPECT_GE(frames, 10 * fps);
    EXPECT_LE(frames, 10 * fps * 105 / 100 + 1);
    // One report (three datagrams) per frame.
    EXPECT_EQ(testsupport::reportsOf(datagrams).size(), static_cast<size_t>(frames));
  }
}

}  // namespace
