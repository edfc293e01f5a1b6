/*
 * Reproduces the path a picture takes through an emulated camera and libv4l: scaling to the frame
 * size, encoding as YUYV or JPEG, and decoding back to BGR with libv4lconvert itself. The decoding
 * drives libv4lconvert through a stub device whose ioctl callback offers one format at one size.
 * The converter therefore handles the frame as it would for such a camera. throughCamera chains
 * the three steps.
 */
#include "EmulatedFrames.h"

#include <algorithm>
#include <cerrno>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <memory>
#include <linux/videodev2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace testsupport {

namespace {

constexpr int kJpegQuality = 90;

// Steps two pixels at a time and writes Y0 Cb Y1 Cr, so the width must be even, as the size check
// in the settings requires.
std::vector<uint8_t> toYuyv(const cv::Mat& bgr) {
  std::vector<uint8_t> out(static_cast<size_t>(bgr.cols) * bgr.rows * 2);
  // Rounds half up and limits to 0..255; for white (255, 255, 255), luma is 16 + 219 = 235 and
  // both chroma values are 128.
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
  uint8_t* o = out.data();
  for (int y = 0; y < bgr.rows; ++y) {
    const uint8_t* p = bgr.ptr<uint8_t>(y);
    for (int x = 0; x < bgr.cols; x += 2, p += 6, o += 4) {
      double luma[2], cb = 0, cr = 0;
      for (int i = 0; i < 2; ++i) {
        const double b = p[3 * i], g = p[3 * i + 1], r = p[3 * i + 2];
        luma[i] = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
        cb += 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
        cr += 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
      }
      o[0] = clamp(luma[0]);
      // cb and cr hold the sum of the pair's two values, hence the halving.
      o[1] = clamp(cb / 2);
      o[2] = clamp(luma[1]);
      o[3] = clamp(cr / 2);
    }
  }
  return out;
}

}  // namespace

cv::Mat scaleForCamera(const cv::Mat& bgr, uint32_t width, uint32_t height) {
  cv::Mat out;
  cv::resize(bgr, out, cv::Size(static_cast<int>(width), static_cast<int>(height)), 0, 0, cv::INTER_AREA);
  return out;
}

std::vector<uint8_t> encodeForCamera(const cv::Mat& bgr, uint32_t fourcc) {
  // Any fourcc other than YUYV is encoded as JPEG, the form MJPG frames take.
  if (fourcc == V4L2_PIX_FMT_YUYV) return toYuyv(bgr);
  std::vector<uint8_t> jpeg;
  cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
  return jpeg;
}

namespace {

// A device for libv4lconvert that offers one format at one size and answers
// nothing else: the converter then does what it does for such a camera.
struct OneFormatDevice {
  uint32_t fourcc, width, height;

  // Stands in for the device's ioctl; any request, index or type it does not answer fails with
  // EINVAL, which also ends the converter's enumeration after index 0.
  static int ioctl(void* self, int, unsigned long request, void* argument) {
    const auto& device = *static_cast<const OneFormatDevice*>(self);
    switch (request) {
      case VIDIOC_ENUM_FMT: {
        auto& desc = *static_cast<v4l2_fmtdesc*>(argument);
        if (desc.index != 0 || desc.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) break;
        desc.pixelformat = device.fourcc;
        // Marking MJPEG as compressed tells the converter the frame needs decoding.
        desc.flags = device.fourcc == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto& size = *static_cast<v4l2_frmsizeenum*>(argument);
        if (size.index != 0 || size.pixel_format != device.fourcc) break;
        size.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        size.discrete = {device.width, device.height};
        return 0;
      }
      case VIDIOC_TRY_FMT:
      case VIDIOC_G_FMT: {
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_CAPTURE) break;
        format.fmt.pix = v4l2_pix_format{};
        format.fmt.pix.pixelformat = device.fourcc;
        format.fmt.pix.width = device.width;
        format.fmt.pix.height = device.height;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // MJPEG has no line stride, so bytesperline is 0; sizeimage is width x height x 2 for both
        // formats, exactly a YUYV frame.
        format.fmt.pix.bytesperline = device.fourcc == V4L2_PIX_FMT_YUYV ? device.width * 2 : 0;
        format.fmt.pix.sizeimage = device.width * device.height * 2;
        return 0;
      }
    }
    errno = EINVAL;
    return -1;
  }
};

}  // namespace

cv::Mat decodeAsLibv4lDoes(const std::vector<uint8_t>& frame, uint32_t fourcc, uint32_t width, uint32_t height) {
  OneFormatDevice device{fourcc, width, height};
  libv4l_dev_ops operations{};
  operations.ioctl = &OneFormatDevice::ioctl;
  // The converter calls back with &device, so device is declared first and is therefore destroyed
  // after the converter.
  const std::unique_ptr<v4lconvert_data, void (*)(v4lconvert_data*)> converter(
      v4lconvert_create_with_dev_ops(-1, &device, &operations), v4lconvert_destroy);
  if (!converter) return {};
  v4l2_format source{}, wanted{};
  source.type = wanted.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // The source format comes from the stub itself, so it matches what the converter enumerated.
  OneFormatDevice::ioctl(&device, -1, VIDIOC_G_FMT, &source);
  wanted.fmt.pix = source.fmt.pix;
  wanted.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  wanted.fmt.pix.bytesperline = width * 3;
  wanted.fmt.pix.sizeimage = width * height * 3;
  cv::Mat bgr(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  std::vector<uint8_t> input = frame;  // the converter takes it writable
  const int written = v4lconvert_convert(converter.get(), &source, &wanted, input.data(), static_cast<int>(input.size()),
                                         bgr.data, static_cast<int>(bgr.total() * 3));
  // A short or failed conversion gives an empty Mat; a full 640x480 frame is 921600 BGR bytes.
  if (written != static_cast<int>(bgr.total() * 3)) return {};
  return bgr;
}

cv::Mat throughCamera(const cv::Mat& bgr, uint32_t fourcc, uint32_t width, uint32_t height) {
  return decodeAsLibv4lDoes(encodeForCamera(scaleForCamera(bgr, width, height), fourcc), fourcc, width, height);
}

}  // namespace testsupport
