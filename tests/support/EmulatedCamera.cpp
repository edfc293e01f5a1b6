/*
 * Emulates a USB camera's V4L2 device for tests. An EmulatedNode holds what one device offers, its
 * pictures with their scaled and encoded caches, and its plug state, and is shared by the
 * EmulatedHandles opened on it. Each handle answers one open file's ioctls and mmap calls. Frames
 * flow like this: REQBUFS maps a memfd holding every buffer, QBUF moves a buffer to queued_, and
 * advance() fills queued buffers with the frames that the monotonic clock says are due and moves
 * them to done_. DQBUF then hands them back, and a delivered frame can unplug the node. After each
 * change rearm() sets the handle's timerfd, so that poll wakes when a frame is ready.
 */
#include "EmulatedCamera.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include "EmulatedFrames.h"

namespace testsupport {

namespace {

// Caps the count REQBUFS grants, and is also the step by which advance() skips the frames of a
// stream left idle.
constexpr uint32_t kMaxBuffers = 32;

// The same clock the handle's timerfd runs on, so the absolute deadlines that rearm() sets from
// these values line up with it.
int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Lowest byte first, as V4L2 packs a fourcc: V4L2_PIX_FMT_YUYV gives "YUYV".
std::string fourccText(uint32_t fourcc) {
  return {static_cast<char>(fourcc & 0xff), static_cast<char>(fourcc >> 8 & 0xff),
          static_cast<char>(fourcc >> 16 & 0xff), static_cast<char>(fourcc >> 24 & 0xff)};
}

// Zeroes the field first and copies at most size - 1 bytes, so the field always ends in NUL: a
// 40-character name in a 32-byte field keeps its first 31 characters.
void copyName(uint8_t* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Bit (kStampBits - 1 - bit) of sequence goes to the block at x = bit * kStampBlock, so the most
// significant bit is leftmost. Only the low kStampBits bits of the sequence are shown.
void paintStamp(cv::Mat& bgr, uint64_t sequence) {
  for (int bit = 0; bit < kStampBits; ++bit) {
    const bool one = (sequence >> (kStampBits - 1 - bit)) & 1;
    cv::rectangle(bgr, cv::Rect(bit * kStampBlock, bgr.rows - kStampBlock, kStampBlock, kStampBlock),
                  one ? cv::Scalar(255, 255, 255) : cv::Scalar(0, 0, 0), cv::FILLED);
  }
}

// Every field not set here is cleared. bytesperline is 0 for a compressed format, and sizeimage is
// the same for both formats: 640x480 gives 614400, which is also what requestBuffers sizes each
// buffer from.
void describeFormat(v4l2_pix_format& pix, uint32_t fourcc, uint32_t width, uint32_t height) {
  pix = v4l2_pix_format{};
  pix.width = width;
  pix.height = height;
  pix.pixelformat = fourcc;
  pix.field = V4L2_FIELD_NONE;
  pix.bytesperline = fourcc == V4L2_PIX_FMT_YUYV ? width * 2 : 0;
  // uvcvideo sizes a compressed frame's buffer as an uncompressed one too.
  pix.sizeimage = width * height * 2;
  pix.colorspace = V4L2_COLORSPACE_SRGB;
}

}  // namespace

// Resolved once through RTLD_NEXT, so that the emulator's own openat, write, mmap and close reach
// the kernel and are never taken for camera calls. All six words are always passed.
long kernelCall(long number, long a, long b, long c, long d, long e, long f) {
  static const auto real = reinterpret_cast<long (*)(long, ...)>(dlsym(RTLD_NEXT, "syscall"));
  return real(number, a, b, c, d, e, f);
}

// Opens and closes the file for every line, so no descriptor stays open between events.
void EmulatedEventLog::line(const std::string& text) const {
  if (path_.empty()) return;
  const long fd = kernelCall(SYS_openat, AT_FDCWD, reinterpret_cast<long>(path_.c_str()),
                             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string whole = text + "\n";
  // One write: lines of several threads never interleave.
  kernelCall(SYS_write, fd, reinterpret_cast<long>(whole.data()), static_cast<long>(whole.size()));
  kernelCall(SYS_close, fd);
}

// Each file is read once even when it is listed several times, and repeated entries share the same
// pixels. An unreadable file is logged and skipped. When nothing loads, a single 640x480 grey
// picture keeps pictures_ non-empty, so pictureOf never takes a modulo by zero.
EmulatedNode::EmulatedNode(std::string path, EmulatedNodeSettings settings, const EmulatedEventLog& log)
    : path_(std::move(path)), settings_(std::move(settings)), log_(log) {
  std::map<std::string, cv::Mat> loaded;
  for (const auto& file : settings_.pictures) {
    auto& picture = loaded[file];
    if (picture.empty()) picture = cv::imread(file, cv::IMREAD_COLOR);
    if (!picture.empty()) {
      pictures_.push_back(picture);  // shares the pixels
    } else {
      log_.line("unreadable " + file);
    }
  }
  if (pictures_.empty()) pictures_.push_back(cv::Mat(480, 640, CV_8UC3, cv::Scalar(128, 128, 128)));
}

// Unplugs at most once: replugged_ blocks a second unplug. The generation_ bump marks every handle
// opened earlier as gone, even after a replug.
void EmulatedNode::countDelivered() {
  ++delivered_;
  if (settings_.unplugAfterFrames && delivered_ >= *settings_.unplugAfterFrames && !unplugged_ && !replugged_) {
    unplugged_ = true;
    unpluggedAtNs_ = monotonicNs();
    ++generation_;
    log_.line("unplugged " + path_);
  }
}

// The replug happens lazily, only when present() is called: with replugAfterMillis 500, the first
// call made 500 ms or more after the unplug brings the node back. Without that setting the node
// stays unplugged.
bool EmulatedNode::present() {
  if (unplugged_ && settings_.replugAfterMillis &&
      monotonicNs() - unpluggedAtNs_ >= static_cast<int64_t>(*settings_.replugAfterMillis) * 1'000'000) {
    unplugged_ = false;
    replugged_ = true;
    log_.line("replugged " + path_);
  }
  return !unplugged_;
}

// Scales each picture once per size requested. Later calls return the cached vector held in the
// map.
const std::vector<cv::Mat>& EmulatedNode::picturesAt(uint32_t width, uint32_t height) {
  auto& scaled = scaled_[{width, height}];
  if (scaled.empty()) {
    for (const auto& picture : pictures_) {
      scaled.push_back(scaleForCamera(picture, width, height));
    }
  }
  return scaled;
}

// A stamped frame is cloned and encoded on every call, because its pixels differ by sequence. An
// unstamped one is encoded once per format, size and picture index, and the cached bytes are
// returned by value.
std::vector<uint8_t> EmulatedNode::frame(uint32_t fourcc, uint32_t width, uint32_t height, uint64_t sequence) {
  const size_t picture = pictureOf(sequence);
  const cv::Mat& bgr = picturesAt(width, height)[picture];
  if (settings_.stamp) {
    cv::Mat stamped = bgr.clone();
    paintStamp(stamped, sequence);
    return encodeForCamera(stamped, fourcc);
  }
  auto& cached = encoded_[{fourcc, width, height, picture}];
  if (cached.empty()) cached = encodeForCamera(bgr, fourcc);
  return cached;
}

// The first offered format and size become the current ones. The node's generation at open decides
// later whether gone() holds.
EmulatedHandle::EmulatedHandle(EmulatedNode& node, int timerFd)
    : node_(node),
      generation_(node.generation()),
      timerFd_(timerFd),
      fourcc_(node.settings().formats.front()),
      width_(node.settings().sizes.front().width),
      height_(node.settings().sizes.front().height) {}

// timerFd_ is also the descriptor the application holds, so the handle closes it itself.
EmulatedHandle::~EmulatedHandle() {
  freeBuffers();
  node_.log().line("closed " + node_.path());
  kernelCall(SYS_close, timerFd_);
}

// Returns an errno value rather than -1. Once the node is gone, every request fails with ENODEV.
// Control and selection requests give EINVAL, meaning no such control, and any other request gives
// ENOTTY.
int EmulatedHandle::ioctl(unsigned long request, void* argument) {
  if (gone()) return ENODEV;
  switch (request) {
    case VIDIOC_QUERYCAP: return queryCapabilities(*static_cast<v4l2_capability*>(argument));
    case VIDIOC_ENUM_FMT: return enumerateFormat(*static_cast<v4l2_fmtdesc*>(argument));
    case VIDIOC_G_FMT: return getFormat(*static_cast<v4l2_format*>(argument));
    case VIDIOC_TRY_FMT: return tryFormat(*static_cast<v4l2_format*>(argument));
    case VIDIOC_S_FMT: return setFormat(*static_cast<v4l2_format*>(argument));
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: return streamParameters(*static_cast<v4l2_streamparm*>(argument));
    case VIDIOC_ENUM_FRAMESIZES: return enumerateSizes(*static_cast<v4l2_frmsizeenum*>(argument));
    case VIDIOC_ENUM_FRAMEINTERVALS: return enumerateIntervals(*static_cast<v4l2_frmivalenum*>(argument));
    case VIDIOC_REQBUFS: return requestBuffers(*static_cast<v4l2_requestbuffers*>(argument));
    case VIDIOC_QUERYBUF: return queryBuffer(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_QBUF: return queueBuffer(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_DQBUF: return dequeueBuffer(*static_cast<v4l2_buffer*>(argument));
    case VIDIOC_STREAMON: return streamOn();
    case VIDIOC_STREAMOFF: return streamOff();
    // The device has exactly one input, index 0.
    case VIDIOC_ENUMINPUT: {
      auto& input = *static_cast<v4l2_input*>(argument);
      if (input.index != 0) return EINVAL;
      const uint32_t index = input.index;
      input = v4l2_input{};
      input.index = index;
      copyName(input.name, sizeof input.name, "Camera 1");
      input.type = V4L2_INPUT_TYPE_CAMERA;
      return 0;
    }
    case VIDIOC_G_INPUT: *static_cast<int*>(argument) = 0; return 0;
    case VIDIOC_S_INPUT: return *static_cast<int*>(argument) == 0 ? 0 : EINVAL;
    // A camera without controls: every control is unknown.
    case VIDIOC_QUERYCTRL:
    case VIDIOC_QUERY_EXT_CTRL:
    case VIDIOC_QUERYMENU:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL:
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    case VIDIOC_TRY_EXT_CTRLS:
    case VIDIOC_G_SELECTION:
    case VIDIOC_S_SELECTION: return EINVAL;
    default: return ENOTTY;
  }
}

// A metadata node rejects every request that carries a buffer type.
bool EmulatedHandle::isCaptureType(uint32_t type) const {
  return type == V4L2_BUF_TYPE_VIDEO_CAPTURE && node_.settings().kind == EmulatedNodeSettings::Kind::capture;
}

// bus_info takes the path after "/dev/video", so "/dev/video1" gives "usb-emulated-1".
int EmulatedHandle::queryCapabilities(v4l2_capability& caps) const {
  caps = v4l2_capability{};
  copyName(caps.driver, sizeof caps.driver, "uvcvideo");
  copyName(caps.card, sizeof caps.card, node_.settings().card);
  copyName(caps.bus_info, sizeof caps.bus_info, "usb-emulated-" + node_.path().substr(10));
  caps.version = 0x060100;
  // The whole device can capture video and metadata; each node does one.
  caps.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING |
                      V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_DEVICE_CAPS;
  caps.device_caps = (node_.settings().kind == EmulatedNodeSettings::Kind::capture ? V4L2_CAP_VIDEO_CAPTURE
                                                                                  : V4L2_CAP_META_CAPTURE) |
                     V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
  return 0;
}

// Keeps the caller's index and type and clears the rest of the structure.
int EmulatedHandle::enumerateFormat(v4l2_fmtdesc& desc) const {
  const auto& formats = node_.settings().formats;
  if (!isCaptureType(desc.type) || desc.index >= formats.size()) return EINVAL;
  const uint32_t index = desc.index, type = desc.type;
  desc = v4l2_fmtdesc{};
  desc.index = index;
  desc.type = type;
  desc.pixelformat = formats[index];
  const bool jpeg = formats[index] == V4L2_PIX_FMT_MJPEG;
  desc.flags = jpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
  copyName(desc.description, sizeof desc.description, jpeg ? "Motion-JPEG" : "YUYV 4:2:2");
  return 0;
}

int EmulatedHandle::getFormat(v4l2_format& format) const {
  if (!isCaptureType(format.type)) return EINVAL;
  describeFormat(format.fmt.pix, fourcc_, width_, height_);
  return 0;
}

int EmulatedHandle::tryFormat(v4l2_format& format) const {
  if (!isCaptureType(format.type)) return EINVAL;
  const auto& settings = node_.settings();
  const auto& formats = settings.formats;
  const uint32_t wanted = format.fmt.pix.pixelformat;
  // An unknown format falls back to the default one, as in uvcvideo.
  const uint32_t fourcc = std::find(formats.begin(), formats.end(), wanted) != formats.end() ? wanted : formats[0];
  // The offered size nearest to the request, by uvcvideo's measure.
  const uint64_t rw = format.fmt.pix.width, rh = format.fmt.pix.height;
  // The area covered by one rectangle and not the other, with both anchored at the origin. For a
  // 800x600 request, 640x480 scores 307200 + 480000 - 614400 = 172800, while 1280x720 scores
  // 921600 + 480000 - 960000 = 441600, so 640x480 is chosen.
  auto distance = [&](const EmulatedNodeSettings::Size& s) {
    const uint64_t overlap = std::min<uint64_t>(s.width, rw) * std::min<uint64_t>(s.height, rh);
    return static_cast<uint64_t>(s.width) * s.height + rw * rh - 2 * overlap;
  };
  const auto nearest = std::min_element(settings.sizes.begin(), settings.sizes.end(),
                                        [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
  describeFormat(format.fmt.pix, fourcc, nearest->width, nearest->height);
  return 0;
}

// Fails with EBUSY while streaming or while buffers exist, so a caller must free them first with a
// REQBUFS of count 0. tryFormat cannot fail here because the type was already checked.
int EmulatedHandle::setFormat(v4l2_format& format) {
  if (!isCaptureType(format.type)) return EINVAL;
  if (node_.settings().busy == EmulatedNodeSettings::Busy::atStreaming) return EBUSY;
  // The queue is busy while it has buffers.
  if (streaming_ || !buffers_.empty()) return EBUSY;
  tryFormat(format);
  fourcc_ = format.fmt.pix.pixelformat;
  width_ = format.fmt.pix.width;
  height_ = format.fmt.pix.height;
  return 0;
}

// G_PARM and S_PARM get the same answer.
int EmulatedHandle::streamParameters(v4l2_streamparm& parm) const {
  if (!isCaptureType(parm.type)) return EINVAL;
  // One frame interval is offered: whatever is asked, that is what applies.
  parm.parm.capture = v4l2_captureparm{};
  parm.parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
  parm.parm.capture.timeperframe = {1, node_.settings().fps};
  return 0;
}

// Every offered format offers the same list of sizes.
int EmulatedHandle::enumerateSizes(v4l2_frmsizeenum& size) const {
  const auto& settings = node_.settings();
  const auto& formats = settings.formats;
  if (settings.kind != EmulatedNodeSettings::Kind::capture || size.index >= settings.sizes.size() ||
      std::find(formats.begin(), formats.end(), size.pixel_format) == formats.end()) {
    return EINVAL;
  }
  size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
  size.discrete = {settings.sizes[size.index].width, settings.sizes[size.index].height};
  return 0;
}

// Each offered size has a single interval, so only index 0 succeeds.
int EmulatedHandle::enumerateIntervals(v4l2_frmivalenum& interval) const {
  const auto& settings = node_.settings();
  const auto& formats = settings.formats;
  const bool sizeOffered = std::any_of(settings.sizes.begin(), settings.sizes.end(), [&](const auto& s) {
    return s.width == interval.width && s.height == interval.height;
  });
  if (settings.kind != EmulatedNodeSettings::Kind::capture || interval.index != 0 || !sizeOffered ||
      std::find(formats.begin(), formats.end(), interval.pixel_format) == formats.end()) {
    return EINVAL;
  }
  interval.type = V4L2_FRMIVAL_TYPE_DISCRETE;
  interval.discrete = {1, settings.fps};
  return 0;
}

// A count of 0 only frees the buffers, and this works even on a node set busy at streaming. Buffer
// i sits at offset i * bufferLength_ in the memfd, which is the offset that describe reports and
// mmap checks.
int EmulatedHandle::requestBuffers(v4l2_requestbuffers& request) {
  if (!isCaptureType(request.type) || request.memory != V4L2_MEMORY_MMAP) return EINVAL;
  if (request.count > 0 && node_.settings().busy == EmulatedNodeSettings::Busy::atStreaming) return EBUSY;
  if (streaming_) return EBUSY;
  freeBuffers();
  if (request.count == 0) return 0;
  request.count = std::min(request.count, kMaxBuffers);
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: 176x144 gives 50688 bytes, which becomes 53248 with 4096-byte
  // pages.
  bufferLength_ = (static_cast<size_t>(width_) * height_ * 2 + page - 1) / page * page;
  memoryFd_ = memfd_create("emulated-v4l2-buffers", MFD_CLOEXEC);
  // freeBuffers closes a memfd that was made but could not be sized.
  if (memoryFd_ < 0 || ftruncate(memoryFd_, static_cast<off_t>(bufferLength_ * request.count)) != 0) {
    freeBuffers();
    return ENOMEM;
  }
  // The handle's own mapping of every buffer, through which advance() writes frames that the
  // application's mappings of the same memfd then see.
  const long mapped = kernelCall(SYS_mmap, 0, static_cast<long>(bufferLength_ * request.count),
                                 PROT_READ | PROT_WRITE, MAP_SHARED, memoryFd_, 0);
  if (mapped == -1) {
    freeBuffers();
    return ENOMEM;
  }
  memory_ = reinterpret_cast<uint8_t*>(mapped);
  buffers_.assign(request.count, Buffer{});
  request.capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
  return 0;
}

// The munmap length uses buffers_.size(), so it has to come before buffers_.clear().
void EmulatedHandle::freeBuffers() {
  if (memory_) kernelCall(SYS_munmap, reinterpret_cast<long>(memory_), static_cast<long>(bufferLength_ * buffers_.size()));
  if (memoryFd_ >= 0) kernelCall(SYS_close, memoryFd_);
  memory_ = nullptr;
  memoryFd_ = -1;
  buffers_.clear();
  queued_.clear();
  done_.clear();
}

// A frame timestamp of 1'234'567'890 ns becomes 1 s and 234567 us. With unknownTimestamps the
// timestamp stays zero. The sequence is cut to 32 bits.
void EmulatedHandle::describe(uint32_t index, v4l2_buffer& buffer) const {
  const Buffer& b = buffers_[index];
  buffer = v4l2_buffer{};
  buffer.index = index;
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  buffer.length = static_cast<uint32_t>(bufferLength_);
  buffer.m.offset = static_cast<uint32_t>(bufferLength_ * index);
  buffer.field = V4L2_FIELD_NONE;
  const bool stamped = !node_.settings().unknownTimestamps;
  buffer.flags = V4L2_BUF_FLAG_MAPPED |
                 (stamped ? V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | V4L2_BUF_FLAG_TSTAMP_SRC_SOE
                          : V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN);
  if (b.state == BufferState::queued) buffer.flags |= V4L2_BUF_FLAG_QUEUED;
  if (b.state == BufferState::done) buffer.flags |= V4L2_BUF_FLAG_DONE;
  buffer.bytesused = b.bytesUsed;
  buffer.sequence = static_cast<uint32_t>(b.sequence);
  if (stamped) {
    buffer.timestamp.tv_sec = b.timestampNs / 1'000'000'000;
    buffer.timestamp.tv_usec = b.timestampNs % 1'000'000'000 / 1000;
  }
}

int EmulatedHandle::queryBuffer(v4l2_buffer& buffer) const {
  if (!isCaptureType(buffer.type) || buffer.index >= buffers_.size()) return EINVAL;
  describe(buffer.index, buffer);
  return 0;
}

// Only a buffer the application holds can be queued, so queueing it twice gives EINVAL. Buffers
// may be queued before STREAMON; rearm arms the timer only while streaming.
int EmulatedHandle::queueBuffer(const v4l2_buffer& buffer) {
  if (!isCaptureType(buffer.type) || buffer.memory != V4L2_MEMORY_MMAP || buffer.index >= buffers_.size() ||
      buffers_[buffer.index].state != BufferState::withApp) {
    return EINVAL;
  }
  buffers_[buffer.index].state = BufferState::queued;
  queued_.push_back(buffer.index);
  rearm();
  return 0;
}

// advance() runs first, so every frame due by now is filled before the check for an empty done_
// decides on EAGAIN.
int EmulatedHandle::dequeueBuffer(v4l2_buffer& buffer) {
  if (!isCaptureType(buffer.type) || buffer.memory != V4L2_MEMORY_MMAP || !streaming_) return EINVAL;
  advance();
  if (done_.empty()) {
    rearm();
    return EAGAIN;
  }
  const uint32_t index = done_.front();
  done_.pop_front();
  Buffer& b = buffers_[index];
  b.state = BufferState::withApp;
  describe(index, buffer);
  // Logs the path, sequence, picture index, frame timestamp and the time of delivery.
  node_.log().line("frame " + node_.path() + " " + std::to_string(b.sequence) + " " +
                   std::to_string(node_.pictureOf(b.sequence)) + " " + std::to_string(b.timestampNs) + " " +
                   std::to_string(monotonicNs()));
  // May unplug the node. The rearm that follows then makes the descriptor readable at once, and
  // the next ioctl gets ENODEV.
  node_.countDelivered();
  rearm();
  return 0;
}

// A repeated STREAMON does nothing. A fresh one restarts frame numbering at 0 and the clock at
// now.
int EmulatedHandle::streamOn() {
  if (node_.settings().kind != EmulatedNodeSettings::Kind::capture) return EINVAL;
  if (node_.settings().busy == EmulatedNodeSettings::Busy::atStreaming) return EBUSY;
  if (buffers_.empty()) return EINVAL;
  if (streaming_) return 0;
  streaming_ = true;
  streamStartNs_ = monotonicNs();
  nextFrame_ = 0;
  node_.log().line("streaming " + node_.path() + " " + fourccText(fourcc_) + " " + std::to_string(width_) + "x" +
                   std::to_string(height_));
  rearm();
  return 0;
}

// Hands every buffer back to the application and drops both queued and filled frames. It also
// succeeds when not streaming.
int EmulatedHandle::streamOff() {
  streaming_ = false;
  for (auto& b : buffers_) b.state = BufferState::withApp;
  queued_.clear();
  done_.clear();
  rearm();
  return 0;
}

// Counts from the stream start rather than from the previous frame, so rounding never adds up: at
// 30 fps frame 0 is due 33'333'333 ns after the start and frame 29 exactly 1 s after it.
int64_t EmulatedHandle::frameDueNs(uint64_t frameNumber) const {
  // Frame n is complete one frame period after frame n - 1; the first one
  // period after the stream starts.
  return streamStartNs_ + static_cast<int64_t>((frameNumber + 1) * 1'000'000'000ULL / node_.settings().fps);
}

void EmulatedHandle::advance() {
  if (!streaming_) return;
  const int64_t now = monotonicNs();
  // A stream left alone for long: only the newest frames matter.
  while (frameDueNs(nextFrame_ + kMaxBuffers) <= now) nextFrame_ += kMaxBuffers;
  for (; frameDueNs(nextFrame_) <= now; ++nextFrame_) {
    // Without a queued buffer the camera's frame is lost, as in the driver.
    if (queued_.empty()) continue;
    const uint32_t index = queued_.front();
    queued_.pop_front();
    Buffer& b = buffers_[index];
    // The payload is cut to the buffer length if it is larger.
    const std::vector<uint8_t> payload = node_.frame(fourcc_, width_, height_, nextFrame_);
    b.bytesUsed = static_cast<uint32_t>(std::min(payload.size(), bufferLength_));
    std::memcpy(memory_ + bufferLength_ * index, payload.data(), b.bytesUsed);
    b.sequence = nextFrame_;
    b.timestampNs = frameDueNs(nextFrame_);
    b.state = BufferState::done;
    done_.push_back(index);
  }
}

// A zero itimerspec disarms the timer. A relative 1 ns fires at once so that poll returns.
// Otherwise the timer fires at the absolute deadline of the next frame.
void EmulatedHandle::rearm() {
  itimerspec when{};
  int flags = 0;
  if (gone() || !done_.empty()) {
    when.it_value.tv_nsec = 1;  // readable at once
  } else if (streaming_ && !queued_.empty()) {
    const int64_t due = frameDueNs(nextFrame_);
    when.it_value = {static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
    flags = TFD_TIMER_ABSTIME;
  }  // else disarmed: nothing will become ready
  timerfd_settime(timerFd_, flags, &when, nullptr);
}

// offset must be the start of an allocated buffer, and length at most one buffer: with
// bufferLength_ 53248, offset 106496 maps buffer 2.
void* EmulatedHandle::mmap(void* address, size_t length, int protection, int flags, off_t offset, int& error) {
  if (!memory_ || offset < 0 || static_cast<size_t>(offset) % bufferLength_ != 0 ||
      static_cast<size_t>(offset) / bufferLength_ >= buffers_.size() || length > bufferLength_) {
    error = EINVAL;
    return MAP_FAILED;
  }
  const long mapped = kernelCall(SYS_mmap, reinterpret_cast<long>(address), static_cast<long>(length), protection,
                                 flags, memoryFd_, offset);
  if (mapped == -1) {
    error = errno;
    return MAP_FAILED;
  }
  return reinterpret_cast<void*>(mapped);
}

}  // namespace testsupport
