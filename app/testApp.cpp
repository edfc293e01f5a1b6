/*
 * Runs the tracker's frame loop. update() takes each new camera frame, makes one gray copy, and
 * finds faces either by detection over chosen search areas or by following landmark tracks. draw()
 * steps the single-face tracker, fits landmarks at most once per camera frame, draws, and sends
 * the face, gesture, people and TUIO reports in that order. Flags set on a new frame
 * (facesAreNew_, frameToFit_, peopleToFit_) are cleared by the first draw that uses them, because
 * draws can repeat between frames. An exception inside update or draw skips that frame and is told
 * through RepeatedFailure.
 */
#include "testApp.h"

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <climits>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <utility>

#include "GestureReport.h"
#include "HaarFaceDetector.h"
#include "ofAppRunner.h"
#include "ofCameraSource.h"
#include "ofGraphics.h"

namespace {

void outline(const ofRectangle& r) { ofRect(r.x, r.y, r.width, r.height); }

// The pixels of a kit image as OpenCV sees them, shared, not copied.
cv::Mat pixelsOf(const ofImage& image, int cvType) {
  // Wraps the image's buffer without copying: writes through the Mat change the image, so the
  // image must outlive it and keep its size.
  return cv::Mat(image.getHeight(), image.getWidth(), cvType, const_cast<unsigned char*>(image.getPixels()));
}

// TUIO's source: this program at this machine.
std::string tuioSource() {
  char host[HOST_NAME_MAX + 1] = "";
  // On failure the name is emptied so the fallback is used; the last byte is forced to zero
  // because gethostname need not terminate a truncated name.
  if (gethostname(host, sizeof host) != 0) host[0] = '\0';
  host[HOST_NAME_MAX] = '\0';
  return std::string("facetracker@") + (host[0] != '\0' ? host : "localhost");
}

OneEuroFilter::Settings smoothing(const TrackerOptions& options) {
  OneEuroFilter::Settings settings;
  settings.minCutoff = options.smoothCutoff;
  settings.beta = options.smoothSpeed;
  return settings;
}

PeopleTracker::Limits peopleLimits(const TrackerOptions& options) {
  PeopleTracker::Limits limits;
  limits.maxStep = options.tracking.maxStep;
  limits.maxSizeStep = options.tracking.maxSizeStep;
  limits.gate = options.tracking.gate;
  limits.lostAfter = options.tracking.lostAfter;
  limits.maxPeople = options.peopleFollowed();
  return limits;
}

}  // namespace

testApp::testApp(const TrackerOptions& options, std::unique_ptr<ofFrameSource> frames,
                 std::unique_ptr<FaceDetector> detector, std::unique_ptr<const LandmarkFitter> fitter)
    : options_(options),
      detector_(std::move(detector)),
      pendingFrames_(std::move(frames)),
      fitter_(std::move(fitter)) {
  // People are followed for --faces or when TUIO is asked for, since peopleFollowed() counts both.
  if (options_.peopleFollowed() > 0) people_.emplace(peopleLimits(options_));
  if (!options_.tuioDestinations.empty()) tuioReport_.emplace(tuioSource(), camWidth, camHeight);
  // The fitter is handed in only when the options need landmarks.
  if (fitter_) faceFitter_ = std::make_unique<FaceFitter>(*fitter_);
  if (options_.smooth) {
    faceSmoother_.emplace(smoothing(options_), static_cast<float>(camWidth));
    if (people_) peopleSmoother_.emplace(smoothing(options_), static_cast<float>(camWidth));
  }
  // Tracking by landmarks needs a fitter; without one, the plain detection path runs.
  if (options_.track && faceFitter_) {
    FaceTracks::Settings settings;
    settings.fullEvery = options_.trackFullEvery;
    settings.faceScore = FaceCheck::kFaceScore;
    tracks_.emplace(settings);
  }
  // One gray buffer for every frame, written in place by takeNewFrame.
  frameGray_.allocate(camWidth, camHeight, OF_IMAGE_GRAYSCALE);
  // With gestures the bundle starts as the report built from no fit, so something is sent before
  // the first fit.
  if (options_.gestures) gestureBundle_ = gestureReport(std::nullopt, options_.rawLandmarks);
}

void testApp::setup() {
  ofSetFrameRate(static_cast<float>(options_.fps));
  openDetector();
  openCamera();
  openReports();
}

void testApp::openDetector() {
  // A detector handed in at start (a --cascade, or a test's) is kept.
  if (detector_) return;
  // A cascade that cannot be loaded is told by the finder itself.
  auto haar = std::make_unique<HaarFaceDetector>();
  // The result is not checked here: a cascade that failed to load leaves a detector that finds
  // nothing.
  haar->load("haarcascade_frontalface_default.xml");
  detector_ = std::move(haar);
}

void testApp::openReports() {
  // Tracking is still worth showing without a report: run on, closed, and
  // try again while running.
  for (const auto& [channels, report] : {std::pair{&report_, "the face report"}, std::pair{&tuio_, "TUIO"}}) {
    // Each destination that fails to open is told once, naming its report.
    for (const ReportChannels::Failure& failure : channels->open()) {
      say(Channel::running,
          std::string("cannot send ") + report + " to " + failure.destination.text() + ": " + failure.failure.why());
    }
  }
}

void testApp::retryReports() {
  for (const auto& [channels, report] : {std::pair{&report_, "the face report"}, std::pair{&tuio_, "TUIO"}}) {
    // Only destinations that opened on this try come back, each told as a warning.
    for (const OscDestination& opened : channels->retry()) {
      say(Channel::running, std::string(report) + " goes to " + opened.text() + " now", OF_LOG_WARNING);
    }
  }
}

void testApp::openCamera() {
  // A recording from facetracker-replay wins over --camera, and a device path wins over the index.
  if (pendingFrames_) {
    grabber_.setFrameSource(std::move(pendingFrames_));
  } else if (!options_.cameraPath.empty()) {
    grabber_.setFrameSource(std::make_unique<ofCameraSource>(options_.cameraPath));
  } else {
    grabber_.setDeviceID(options_.cameraIndex);
  }
  // On failure the loop runs on without a picture; picture_ stays unallocated, so takeNewFrame
  // skips loading it.
  if (!grabber_.initGrabber(camWidth, camHeight)) {
    say(Channel::running, "error allocating a video device");
    say(Channel::running, "please check your camera with AMCAP or other software");
    return;
  }
  // Without a window there is no GL context for a texture.
  if (!options_.noWindow) {
    picture_.allocate(camWidth, camHeight);
    picture_.loadData(grabber_.getPixels(), camWidth, camHeight);
  }
}

void testApp::update() {
  try {
    retryReports();
    grabber_.grabFrame();
    // Notices are read even without a new frame, so a camera that stopped is still told.
    if (grabber_.isFrameNew()) takeNewFrame();
    for (const ofFrameNotice& notice : grabber_.takeNotices()) tell(notice);
  } catch (const std::exception& e) {
    // Short of memory, say: this frame is left as it is; the next is tried.
    updateFailure_.update(ofFailure("a camera frame was skipped: " + whyStopped(e)));
  }
}

void testApp::tell(const ofFrameNotice& notice) {
  const auto warn = [](const std::string& line) { say(Channel::running, line, OF_LOG_WARNING); };
  switch (notice.kind) {
    case ofFrameNotice::Kind::stopped:
      warn(notice.first.empty() ? "ofVideoGrabber: the camera stopped delivering frames"
                                : "the recording " + notice.first + " stopped delivering frames");
      break;
    case ofFrameNotice::Kind::deliversAgain:
      // A warning too: it closes the one above, and shows wherever that shows.
      warn(notice.first.empty() ? "ofVideoGrabber: the camera delivers frames again"
                                : "the recording " + notice.first + " delivers frames again");
      break;
    case ofFrameNotice::Kind::missing:
      if (notice.first == notice.last) {
        warn("the recording has no frame " + notice.first + "; playing on without it");
      } else {
        warn("the recording has no frames " + notice.first + " to " + notice.last + "; playing on without them");
      }
      break;
    case ofFrameNotice::Kind::unreadable:
      warn("cannot read the frame " + notice.first + "; playing on without it");
      break;
    case ofFrameNotice::Kind::damaged:
      warn("cannot decode every frame of " + notice.first + "; playing what can be decoded");
      break;
    case ofFrameNotice::Kind::tooLarge:
      warn("the frame " + notice.first + " is " + std::to_string(notice.width) + " x " + std::to_string(notice.height) +
           " pixels, more than " + std::to_string(ofMaxFrameSide) + " a side or " + std::to_string(ofMaxFramePixels) +
           " in all; playing on without it");
      break;
  }
}

void testApp::takeNewFrame() {
  if (picture_.isAllocated()) picture_.loadData(grabber_.getPixels(), camWidth, camHeight);
  // The one gray picture of this frame.
  const cv::Mat rgb(camHeight, camWidth, CV_8UC3, const_cast<uint8_t*>(grabber_.getPixels()));  // only read
  cv::Mat gray = pixelsOf(frameGray_, CV_8UC1);
  // cvtColor writes into gray, which shares frameGray_'s pixels, so the detector sees this frame;
  // size and type already match, so no new buffer is made.
  cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  // Frame time in seconds since the clock's epoch, the time base for the 1€ filters.
  frameSeconds_ = std::chrono::duration<double>(grabber_.getFrameTime().time_since_epoch()).count();
  if (tracks_) {
    followByLandmarks();
  } else {
    // search_.next is given the detector's own cost for a set of areas on a picture of the
    // camera's size.
    const auto cost = [this](const std::vector<SearchArea>& areas) {
      return detector_->searchCost(areas, camWidth, camHeight);
    };
    // Last frame's faces and the followed ones steer where this frame is searched.
    const Detection& found = detector_->detect(frameGray_, search_.next(faces_, followedFaces(), cost));
    faces_ = found.faces;
    detectionFailure_.update(found.failure);
  }
  // Lets the next draw step the people once with this frame's faces.
  facesAreNew_ = true;
  // The gesture report describes the newest frame: nothing until its face
  // is accepted and fitted.
  frameToFit_ = options_.gestures;
  peopleToFit_ = options_.gestures && people_.has_value();
  // A fit from the previous frame is dropped and the bundle rebuilt without it, so old landmarks
  // are not sent again.
  if (fitted_) {
    fitted_.reset();
    gestureBundle_ = gestureReport(fitted_, options_.rawLandmarks);
  }
}

void testApp::followByLandmarks() {
  std::vector<ofRectangle> found;
  // Detection runs only on frames the tracks ask for; between them the tracks move by fitting
  // alone.
  if (tracks_->searchNext()) {
    // New faces are looked for over the whole picture, at the sizes asked.
    const Detection& detection = detector_->detect(frameGray_, search_.next({}, {}));
    found = detection.faces;
    detectionFailure_.update(detection.failure);
  }
  trackFits_.clear();
  const cv::Mat gray = pixelsOf(frameGray_, CV_8UC1);
  // Called for each track: a failed fit returns nullopt, while a checked fit with no reading still
  // moves the track but is not kept for drawing or reports.
  tracks_->next(found, [&](const FaceRegion& from, int32_t id) -> std::optional<FaceTracks::Fitted> {
    const std::optional<FaceFitter::Checked> checked = faceFitter_->fit(gray, from);
    if (!checked) return std::nullopt;
    if (std::optional<FittedFace> fitted = fittedFaceOf(*checked)) {
      trackFits_[id] = *fitted;
    } else {
      trackFits_.erase(id);
    }
    return FaceTracks::Fitted{checked->fit.region, checked->score};
  });
  // faces_ and faceIds_ stay parallel, index for index, as fitOf relies on.
  faces_.clear();
  faceIds_.clear();
  for (const FaceTracks::Face& face : tracks_->faces()) {
    faces_.push_back(face.box);
    faceIds_.push_back(face.id);
  }
}

std::optional<FittedFace> testApp::fittedFaceOf(const FaceFitter::Checked& checked) {
  const std::optional<FaceReading> reading = readFace(checked.fit.landmarks, camWidth, camHeight);
  if (!reading) return std::nullopt;
  return FittedFace{checked.fit.landmarks, *reading, checked.score};
}

std::optional<FittedFace> testApp::fitOf(size_t index) {
  if (!tracks_) {
    // Without tracks, the face at index is fitted now from its box.
    if (!faceFitter_) return std::nullopt;
    const std::optional<FaceFitter::Checked> checked =
        faceFitter_->fit(pixelsOf(frameGray_, CV_8UC1), FaceRegion::fromBox(faces_[index]));
    return checked ? fittedFaceOf(*checked) : std::nullopt;
  }
  // Followed by its landmarks: already fitted on this frame.
  const auto fitted = trackFits_.find(faceIds_[index]);
  if (fitted == trackFits_.end()) return std::nullopt;
  return fitted->second;
}

std::vector<ofRectangle> testApp::followedFaces() const {
  std::vector<ofRectangle> followed;
  // The single tracker's target as a square around its position, then each followed person's face.
  if (tracker_.isFound()) {
    const float side = tracker_.targetSize;
    followed.emplace_back(tracker_.targetPos.x - side / 2, tracker_.targetPos.y - side / 2, side, side);
  }
  if (people_) {
    for (const PeopleTracker::Person& person : people_->people()) followed.push_back(person.face);
  }
  return followed;
}

void testApp::draw() {
  try {
    drawAndReport();
  } catch (const std::exception& e) {
    drawFailure_.update(ofFailure("a frame's drawing or report was skipped: " + whyStopped(e)));
  }
}

void testApp::drawAndReport() {
  // Runs on every draw, even without a new frame; step.chosen indexes faces_.
  const FaceTracker::Step step = tracker_.step(faces_);
  // Once per camera frame, on the first draw that accepts its face.
  if (frameToFit_ && step.accepted) fitFollowedFace(step);
  if (!options_.noWindow) drawPictureAndFaces(step);
  // The report carries the marker as it is drawn in this frame.
  sendReport();
  // After the face report and the gesture bundle: the people's.
  followPeople();
  if (!options_.noWindow) {
    drawMarker();
    drawPeople();
    drawLandmarks();
  }
}

void testApp::fitFollowedFace(const FaceTracker::Step& step) {
  // Cleared first so a failed fit is not retried on the next draw of the same frame.
  frameToFit_ = false;
  fitted_ = fitOf(static_cast<size_t>(step.chosen));
  if (faceSmoother_) {
    if (fitted_) {
      fitted_ = faceSmoother_->smooth(*fitted_, frameSeconds_);
    } else {
      // No fit: the filter restarts rather than smoothing across the gap.
      faceSmoother_->reset();
    }
  }
  // When the fit fails the bundle stays as takeNewFrame left it, the report of no fit.
  if (fitted_) gestureBundle_ = gestureReport(fitted_, options_.rawLandmarks);
}

void testApp::fitPeople() {
  // Once per camera frame: the people whose face this frame gave.
  peopleToFit_ = false;
  personFits_.clear();
  for (const PeopleTracker::Person& person : people_->people()) {
    // Only people accepted on this draw whose face is among this frame's faces, matched by exact
    // equality with faces_.
    if (person.drawsSinceAccepted != 0) continue;
    const auto face = std::find(faces_.begin(), faces_.end(), person.face);
    if (face == faces_.end()) continue;
    if (std::optional<FittedFace> fitted = fitOf(static_cast<size_t>(face - faces_.begin()))) {
      if (options_.smooth) {
        // One smoother per person id, made on first use and kept while that person stays.
        auto smoother = personSmoothers_.try_emplace(person.id, smoothing(options_), static_cast<float>(camWidth)).first;
        fitted = smoother->second.smooth(*fitted, frameSeconds_);
      }
      personFits_.emplace(person.id, *fitted);
    }
  }
  // Those who left start over if they come back.
  for (auto it = personSmoothers_.begin(); it != personSmoothers_.end();) {
    const auto& all = people_->people();
    const bool here = std::any_of(all.begin(), all.end(), [&](const auto& p) { return p.id == it->first; });
    it = here ? std::next(it) : personSmoothers_.erase(it);
  }
}

void testApp::drawPictureAndFaces(const FaceTracker::Step& step) const {
  // Everything drawn after this in the draw is in camera pixels, doubled in the window.
  glScalef(2, 2, 1);
  // White (as the previous draw left it): the picture shows unaltered.
  picture_.draw(0, 0, camWidth, camHeight);
  ofNoFill();
  ofSetColor(100, 100, 100);
  for (const ofRectangle& face : faces_) {
    glLineWidth(1);
    outline(face);
  }
  ofSetColor(100, 255, 100);
  if (step.accepted) {
    glLineWidth(7);
    // The thick green outline marks only the accepted face, by the index the step chose.
    outline(faces_[step.chosen]);
  }
}

void testApp::sendReport() {
  // Each destination gets its own datagram per message, in report order.
  for (const ofxOscMessage& message : faceReport_.marker(tracker_.smoothPos, tracker_.smoothSize)) {
    report_.send(message);
  }
  if (options_.reportFound) report_.send(FaceReport::found(tracker_.isFound()));
  if (options_.gestures) report_.send(gestureBundle_);
}

void testApp::followPeople() {
  if (!people_) return;
  // A draw without a new frame sees the same faces again, as the single
  // tracker does; only a new frame can confirm a new person.
  const PeopleTracker::Step step = people_->step(faces_, facesAreNew_);
  // Saved before clearing, so TUIO below still knows this draw brought a new frame.
  const bool newFrame = facesAreNew_;
  facesAreNew_ = false;
  // Fitting comes after the step, so it sees who was accepted on this frame.
  if (peopleToFit_) fitPeople();
  const std::vector<PeopleTracker::Person>& people =
      peopleSmoother_ ? peopleSmoother_->smooth(people_->people(), frameSeconds_) : people_->people();
  if (options_.faces > 0) {
    std::vector<const FittedFace*> fits;
    // fits stays empty without gestures; with them it holds one entry per person, null where there
    // is no fit.
    if (options_.gestures) {
      for (const PeopleTracker::Person& person : people) {
        const auto fitted = personFits_.find(person.id);
        fits.push_back(fitted == personFits_.end() ? nullptr : &fitted->second);
      }
    }
    for (const ofxOscGroup& bundle : peopleReport_.next(people, step, fits, options_.rawLandmarks)) {
      report_.send(bundle);
    }
  }
  if (tuioReport_) {
    const TuioReport::Bundles bundles = tuioReport_->next(people, frameSeconds_, newFrame);
    // Cursors before blobs, each bundle to every TUIO destination.
    for (const ofxOscGroup& bundle : bundles.cursors) tuio_.send(bundle);
    for (const ofxOscGroup& bundle : bundles.blobs) tuio_.send(bundle);
  }
}

void testApp::drawLandmarks() const {
  // On top of everything, 3 window pixels square; the colour left white.
  const auto points = [](const FaceLandmarks& landmarks, bool face) {
    if (face) {
      ofSetColor(255, 210, 0);
    } else {
      ofSetColor(255, 40, 40);
    }
    for (const ofVec2f& p : landmarks) ofRect(p.x - 0.75f, p.y - 0.75f, 1.5f, 1.5f);
  };
  ofFill();
  if (tracks_) {
    // Tracked fits scoring below the face threshold are drawn red, the rest yellow.
    for (const auto& [id, fitted] : trackFits_) points(fitted.landmarks, fitted.score >= FaceCheck::kFaceScore);
  } else {
    if (fitted_) points(fitted_->landmarks, true);
    for (const auto& [id, fitted] : personFits_) points(fitted.landmarks, true);
  }
  ofNoFill();
  // Fill off and colour white again, as the next draw's picture expects.
  ofSetColor(255, 255, 255);
}

void testApp::drawMarker() const {
  const ofVec2f& marker = tracker_.smoothPos;
  const float side = tracker_.smoothSize;
  glLineWidth(3);
  ofSetColor(100, 100, 255);
  ofRect(marker.x - side / 2, marker.y - side / 2, side, side);
  ofSetColor(255, 255, 255);
}

void testApp::drawPeople() const {
  if (!people_) return;
  glLineWidth(2);
  ofSetColor(255, 180, 0);
  for (const PeopleTracker::Person& person : people_->people()) {
    const float half = person.side / 2;
    ofRect(person.centre.x - half, person.centre.y - half, person.side, person.side);
    // The id just outside the marker's top-right corner.
    ofDrawBitmapString(std::to_string(person.id), person.centre.x + half + 2, person.centre.y - half + 6);
  }
  ofSetColor(255, 255, 255);
}
