#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// What one emulated /dev/videoN node is and does, read from the environment
// of the process it is preloaded into.
//
// EMULATED_V4L2 lists the nodes in order (/dev/video0 first), separated by
// ';'. Each node is a kind, `capture` or `metadata`, followed by fields
// separated by spaces, lists by ',':
//
//   capture pictures=a.png,b.png formats=YUYV,MJPG sizes=640x480,320x240
//           fps=30 busy=open|stream unplug=N replug=MS slow=MS card=Name stamp
//           timestamps=monotonic|unknown
//
//   pictures  PNG (any size, scaled to the format's) shown in turn, one a
//             frame, looped; FILE*N shows it for N frames; default a mid-grey
//             picture
//   formats   pixel formats offered, the first being the default
//   sizes     frame sizes offered for every format
//   fps       frames per second (the only interval offered)
//   busy      open: opening fails with EBUSY (no permission, or a driver
//             that allows one user); stream: opening works but setting the
//             format, requesting buffers and starting the stream fail with
//             EBUSY, as when another program streams from the camera
//   unplug    after N frames were dequeued the camera is gone: every call on
//             the node fails with ENODEV and the node leaves /dev
//   replug    MS milliseconds after the unplug the camera is plugged in
//             again, for good: the node is back in /dev and opens as new
//             (files opened before stay dead, as in the kernel)
//   slow      every ioctl on the node takes MS milliseconds more
//   card      the card name reported by VIDIOC_QUERYCAP (no spaces)
//   stamp     paints the frame's sequence number into its bottom left corner
//             (see stampedSequence)
//   timestamps  monotonic (the default): each buffer's time stamp is when the
//             frame was complete, on CLOCK_MONOTONIC, flagged so as uvcvideo
//             does; unknown: the buffers are flagged
//             V4L2_BUF_FLAG_TIMESTAMP_UNKNOWN and stamped 0, as by a driver
//             that keeps no time
//
// EMULATED_V4L2_LOG names a file that receives one line per event:
//   "open /dev/videoN" | "closed /dev/videoN" | "refused /dev/videoN ERRNO" | "streaming /dev/videoN
//   FOURCC WxH" | "frame /dev/videoN SEQUENCE PICTURE CAPTURE_NS DEQUEUE_NS" |
//   "unplugged /dev/videoN" | "replugged /dev/videoN"
// where CAPTURE_NS is when the frame was complete (the buffer's timestamp
// unless the timestamps are unknown) and DEQUEUE_NS the time
// the reader dequeued it (CLOCK_MONOTONIC, ns).
// EMULATED_V4L2_TRACE=1 prints every ioctl on a node, with its result, on
// standard error.
struct EmulatedNodeSettings {
  enum class Kind { capture, metadata };
  enum class Busy { no, atOpen, atStreaming };
  struct Size {
    uint32_t width, height;
  };

  Kind kind = Kind::capture;
  std::vector<std::string> pictures;
  std::vector<uint32_t> formats;  // V4L2 fourcc codes
  std::vector<Size> sizes;
  uint32_t fps = 30;
  Busy busy = Busy::no;
  std::optional<uint64_t> unplugAfterFrames;
  std::optional<uint64_t> replugAfterMillis;
  uint32_t slowMillis = 0;
  std::string card;
  bool stamp = false;
  bool unknownTimestamps = false;
};

// The name of a capture node's /dev/v4l/by-id link, as udev makes it:
// "usb-CARD-video-index0" with the card's spaces as underscores.
std::string byIdName(const EmulatedNodeSettings& node);

// The nodes of a setting string, or nothing if it is malformed (unknown
// kind, field or format, or a bad number); `error` then says what.
std::optional<std::vector<EmulatedNodeSettings>> parseEmulatedNodes(const std::string& text,
                                                                    std::string& error);

// The stamp: 16 blocks of 8 x 8 pixels along the bottom-left edge, bit 15
// first, white for 1 and black for 0. Reads the sequence number back from an
// RGB or BGR picture (any 3-byte order: the blocks are grey), or -1 if the
// blocks are not clearly black or white.
constexpr int kStampBits = 16;
constexpr int kStampBlock = 8;
long stampedSequence(const uint8_t* pixels, int width, int height);

}  // namespace testsupport
