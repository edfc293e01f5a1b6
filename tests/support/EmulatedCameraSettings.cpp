/*
 * Turns the EMULATED_V4L2 setting string into one EmulatedNodeSettings per node, and reads back
 * the sequence number that a stamped node paints into its frames. parseEmulatedNodes splits the
 * text on ';', reads each node's kind and fills in defaults. It then hands each key=value word to
 * parseField, which overwrites one field or sets the shared error string and fails. byIdName
 * derives the by-id link name from a node's card, and stampedSequence decodes the stamp from an
 * RGB or BGR picture.
 */
#include "EmulatedCameraSettings.h"

#include <linux/videodev2.h>
#include <sstream>

namespace testsupport {

namespace {

// Empty pieces between separators are kept, but a trailing separator adds no empty last piece:
// "a,,b," gives "a", "", "b", and an empty text gives none.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// Only plain decimal digits pass, so signs, spaces and an empty text fail here before stoull sees
// them.
bool parseNumber(const std::string& text, uint64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(text);
  return true;
}

// List fields clear the defaults before they fill, so a repeated key keeps only its last value.
bool parseField(const std::string& key, const std::string& value, EmulatedNodeSettings& node,
                std::string& error) {
  uint64_t number = 0;
  if (key == "pictures") {
    node.pictures.clear();
    for (const auto& item : split(value, ',')) {
      // FILE*N: the picture for N frames in a row.
      const auto star = item.rfind('*');
      uint64_t times = 1;
      // rfind takes the last '*', so only the text after it is the count; "a.png*3" adds three
      // copies of "a.png", while "a.png*0" or "a.png*x" is a bad repeat, and without '*' times
      // stays 1 and substr(0, npos) keeps the whole item.
      if (star != std::string::npos && (!parseNumber(item.substr(star + 1), times) || times == 0 || times > 100000)) {
        error = "bad repeat " + item;
        return false;
      }
      node.pictures.insert(node.pictures.end(), times, item.substr(0, star));
    }
  } else if (key == "formats") {
    node.formats.clear();
    for (const auto& f : split(value, ',')) {
      // An empty item, as in "YUYV,,MJPG", is reported as an unknown format.
      if (f == "YUYV") {
        node.formats.push_back(V4L2_PIX_FMT_YUYV);
      } else if (f == "MJPG") {
        node.formats.push_back(V4L2_PIX_FMT_MJPEG);
      } else {
        error = "unknown format " + f;
        return false;
      }
    }
  } else if (key == "sizes") {
    node.sizes.clear();
    for (const auto& s : split(value, ',')) {
      const auto x = s.find('x');
      uint64_t w = 0, h = 0;
      // Widths must be even because the YUYV encoder writes pixels in pairs; "641x480" or "0x480"
      // is a bad size, and the 8192 cap keeps both sides within the uint32_t casts below.
      if (x == std::string::npos || !parseNumber(s.substr(0, x), w) || !parseNumber(s.substr(x + 1), h) ||
          w == 0 || h == 0 || w % 2 || w > 8192 || h > 8192) {
        error = "bad size " + s;
        return false;
      }
      node.sizes.push_back({static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
    }
  } else if (key == "fps" && parseNumber(value, number) && number > 0 && number <= 1000) {
    node.fps = static_cast<uint32_t>(number);
  } else if (key == "busy" && (value == "open" || value == "stream")) {
    node.busy = value == "open" ? EmulatedNodeSettings::Busy::atOpen : EmulatedNodeSettings::Busy::atStreaming;
  } else if (key == "unplug" && parseNumber(value, number)) {
    node.unplugAfterFrames = number;
  } else if (key == "replug" && parseNumber(value, number) && number <= 600000) {
    node.replugAfterMillis = number;
  } else if (key == "slow" && parseNumber(value, number) && number <= 60000) {
    node.slowMillis = static_cast<uint32_t>(number);
  } else if (key == "timestamps" && (value == "monotonic" || value == "unknown")) {
    node.unknownTimestamps = value == "unknown";
  } else if (key == "card" && !value.empty() && value.size() < 32) {
    node.card = value;
  } else {
    error = "bad field " + key + "=" + value;
    return false;
  }
  return true;
}

}  // namespace

// An empty text gives an empty list, but a blank description between separators, as in
// "capture;;capture", fails with no kind.
std::optional<std::vector<EmulatedNodeSettings>> parseEmulatedNodes(const std::string& text,
                                                                    std::string& error) {
  std::vector<EmulatedNodeSettings> nodes;
  for (const auto& description : split(text, ';')) {
    std::istringstream words(description);
    std::string kind;
    if (!(words >> kind)) {
      error = "a node without a kind";
      return std::nullopt;
    }
    EmulatedNodeSettings node;
    if (kind == "capture") {
      node.kind = EmulatedNodeSettings::Kind::capture;
    } else if (kind == "metadata") {
      node.kind = EmulatedNodeSettings::Kind::metadata;
    } else {
      error = "unknown kind " + kind;
      return std::nullopt;
    }
    // Defaults are set before the fields are read, so formats=, sizes= and card= replace them.
    node.formats = {V4L2_PIX_FMT_YUYV};
    node.sizes = {{640, 480}, {352, 288}, {320, 240}, {176, 144}, {160, 120}};
    // Nodes are numbered by position, so the third node's default card is "Emulated Camera 2".
    node.card = "Emulated Camera " + std::to_string(nodes.size());
    for (std::string field; words >> field;) {
      // stamp is the only field that is a bare word with no '='.
      if (field == "stamp") {
        node.stamp = true;
        continue;
      }
      const auto eq = field.find('=');
      // A word without '=' ends parsing with the fallback message; parseField has already set its
      // own.
      if (eq == std::string::npos || !parseField(field.substr(0, eq), field.substr(eq + 1), node, error)) {
        if (error.empty()) error = "bad field " + field;
        return std::nullopt;
      }
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// Each space becomes '_': the card "Emulated Camera 0" gives "usb-Emulated_Camera_0-video-index0".
std::string byIdName(const EmulatedNodeSettings& node) {
  std::string card = node.card;
  for (char& c : card) c = c == ' ' ? '_' : c;
  return "usb-" + card + "-video-index0";
}

long stampedSequence(const uint8_t* pixels, int width, int height) {
  // A picture narrower than 16 x 8 = 128 pixels or lower than 8 cannot hold the stamp.
  if (width < kStampBits * kStampBlock || height < kStampBlock) return -1;
  long value = 0;
  for (int bit = 0; bit < kStampBits; ++bit) {
    // The centre of the block, away from compression's ringing at its edges.
    const int x = bit * kStampBlock + kStampBlock / 2;
    // Samples the middle row of the bottom row of blocks, y = height - 4; block 0 is read at x = 4
    // and block 15 at x = 124.
    const int y = height - kStampBlock / 2;
    const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
    const int level = (p[0] + p[1] + p[2]) / 3;
    // Above 170 reads as 1 and below 85 as 0, the outer thirds of 0..255; any block in between, as
    // in a picture with no stamp, fails the whole read.
    if (level > 170) {
      value = value << 1 | 1;
    } else if (level < 85) {
      value <<= 1;
    } else {
      return -1;
    }
  }
  return value;
}

}  // namespace testsupport
