// libFuzzer target: the OSC message, group and sender.
//
// The input is a script of operations on a few messages and groups: appends
// of every argument type, addresses, copies by construction and assignment
// (onto themselves too), clears, nested groups and group copies. A plain model
// of what each message and group should hold is kept alongside. After each
// operation the touched object is compared with its model; each send goes
// through a real ofxOscSender to a UDP socket on 127.0.0.1, and the datagram,
// decoded with oscpack's own reader, must be exactly the model: addresses,
// argument types and values, bundle nesting (nested bundles ahead of
// messages). A packet too large for the sender's buffer must raise
// osc::OutOfBufferMemoryException, put nothing on the wire and leave the
// message or group as it was. Any difference aborts, which libFuzzer reports.

#include <fuzzer/FuzzedDataProvider.h>
#include <osc/OscOutboundPacketStream.h>
#include <osc/OscReceivedElements.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "UdpReceiver.h"
#include "ofxOscArgFloat.h"
#include "ofxOscArgInt32.h"
#include "ofxOscArgString.h"
#include "ofxOscGroup.h"
#include "ofxOscMessage.h"
#include "ofxOscSender.h"

namespace {

// What a message or group should hold --------------------------------------

struct ArgModel {
  int32_t type = OFXOSC_TYPE_NONE;
  int32_t int32Value = 0;
  uint32_t floatBits = 0;  // compared bit for bit: NaN payloads must survive too
  std::string stringValue;
};

struct MessageModel {
  std::string address;
  std::vector<ArgModel> args;
  std::string remoteHost;
  int32_t remotePort = 0;
};

struct GroupModel {
  std::vector<MessageModel> messages;
  std::vector<GroupModel> groups;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "OSC fuzzer: %s\n", what);
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float floatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// On the wire a string ends at its first NUL.
std::string wireText(const std::string& text) { return text.substr(0, text.find('\0')); }

// Encoded sizes in bytes, OSC 1.0 -----------------------------------------

size_t paddedStringSize(const std::string& text) { return (wireText(text).size() + 1 + 3) / 4 * 4; }

size_t messageSize(const MessageModel& message) {
  size_t size = paddedStringSize(message.address);
  size += (1 + message.args.size() + 1 + 3) / 4 * 4;  // ',' tags NUL, padded
  for (const ArgModel& arg : message.args) {
    size += arg.type == OFXOSC_TYPE_STRING ? paddedStringSize(arg.stringValue) : 4;
  }
  return size;
}

size_t bundleSize(const GroupModel& group) {
  size_t size = 16;  // "#bundle\0" and the time tag
  for (const GroupModel& nested : group.groups) size += 4 + bundleSize(nested);
  for (const MessageModel& message : group.messages) size += 4 + messageSize(message);
  return size;
}

// transmitMessage wraps the message in a bundle of its own.
size_t messagePacketSize(const MessageModel& message) { return 16 + 4 + messageSize(message); }

// The objects against their models -----------------------------------------

void checkMessage(const ofxOscMessage& message, const MessageModel& model) {
  require(message.readAddress() == model.address, "address differs");
  require(message.getRemoteHost() == model.remoteHost, "remote host differs");
  require(message.getRemotePort() == model.remotePort, "remote port differs");
  require(message.getArgCount() == static_cast<int32_t>(model.args.size()), "argument count differs");
  for (int32_t i = 0; i < message.getArgCount(); ++i) {
    const ArgModel& arg = model.args[static_cast<size_t>(i)];
    require(message.getArgType(i) == arg.type, "argument type differs");
    // Only the conversions that print nothing.
    switch (arg.type) {
      case OFXOSC_TYPE_INT32:
        require(message.getArgAsInt32(i) == arg.int32Value, "int32 argument differs");
        break;
      case OFXOSC_TYPE_FLOAT:
        require(bitsOf(message.getArgAsFloat(i)) == arg.floatBits, "float argument differs");
        break;
      default:
        require(message.getArgAsString(i) == arg.stringValue, "string argument differs");
        break;
    }
  }
}

void checkGroup(const ofxOscGroup& group, const GroupModel& model) {
  require(group.getMessageCount() == static_cast<int32_t>(model.messages.size()),
          "group message count differs");
  require(group.getGroupCount() == static_cast<int32_t>(model.groups.size()),
          "group group count differs");
  for (int32_t i = 0; i < group.getMessageCount(); ++i) {
    checkMessage(group.getMessageAt(i), model.messages[static_cast<size_t>(i)]);
  }
  for (int32_t i = 0; i < group.getGroupCount(); ++i) {
    checkGroup(group.getGroupAt(i), model.groups[static_cast<size_t>(i)]);
  }
}

// What the executions covered, printed when the fuzzer exits.
struct Counts {
  long operations = 0, messagesSent = 0, messagesOversize = 0, bundlesSent = 0, bundlesOversize = 0;
  long hashAddresses = 0;
  size_t largestDatagram = 0, deepestNesting = 0;
};
Counts counts;

void printCounts() {
  std::fprintf(stderr,
               "fuzz_osc: %ld operations; transmitMessage %ld sent, %ld oversize; transmitBundle %ld "
               "sent, %ld oversize; largest datagram %zu bytes, deepest nesting %zu, %ld messages "
               "with a '#' address\n",
               counts.operations, counts.messagesSent, counts.messagesOversize, counts.bundlesSent,
               counts.bundlesOversize, counts.largestDatagram, counts.deepestNesting,
               counts.hashAddresses);
}

size_t nesting(const GroupModel& group) {
  size_t deepest = 0;
  for (const GroupModel& nested : group.groups) deepest = std::max(deepest, 1 + nesting(nested));
  return deepest;
}

// Datagrams against the models, through oscpack's reader -------------------

void checkDecodedMessage(const osc::ReceivedMessage& message, const MessageModel& model) {
  require(wireText(model.address) == message.AddressPattern(), "decoded address differs");
  require(message.ArgumentCount() == model.args.size(), "decoded argument count differs");
  auto arg = message.ArgumentsBegin();
  for (const ArgModel& expected : model.args) {
    switch (expected.type) {
      case OFXOSC_TYPE_INT32:
        require(arg->IsInt32() && arg->AsInt32() == expected.int32Value, "decoded int32 differs");
        break;
      case OFXOSC_TYPE_FLOAT:
        require(arg->IsFloat() && bitsOf(arg->AsFloat()) == expected.floatBits,
                "decoded float differs");
        break;
      default:
        require(arg->IsString() && wireText(expected.stringValue) == arg->AsString(),
                "decoded string differs");
        break;
    }
    ++arg;
  }
  require(arg == message.ArgumentsEnd(), "decoded message has more arguments");
}

// oscpack tells a bundle from a message by a leading '#', and nothing stops
// an address from starting with one: the model decides which is which.
void checkDecodedMessage(const osc::ReceivedBundleElement& element, const MessageModel& model) {
  if (wireText(model.address).empty() || model.address[0] != '#') {
    require(element.IsMessage(), "bundle element is not a message");
  } else {
    ++counts.hashAddresses;
  }
  require(static_cast<size_t>(element.Size()) == messageSize(model), "message element size differs");
  checkDecodedMessage(osc::ReceivedMessage(element), model);
}

void checkDecodedBundle(const osc::ReceivedBundle& bundle, const GroupModel& model) {
  require(bundle.TimeTag() == 1, "time tag is not 1");
  require(bundle.ElementCount() == model.groups.size() + model.messages.size(),
          "bundle element count differs");
  auto element = bundle.ElementsBegin();
  for (const GroupModel& nested : model.groups) {
    require(element->IsBundle(), "nested bundle expected");
    require(static_cast<size_t>(element->Size()) == bundleSize(nested), "bundle element size differs");
    checkDecodedBundle(osc::ReceivedBundle(*element), nested);
    ++element;
  }
  for (const MessageModel& message : model.messages) {
    checkDecodedMessage(*element, message);
    ++element;
  }
  require(element == bundle.ElementsEnd(), "bundle has more elements");
}

// The fuzzing session: one sender, one receiver, for every input -----------

constexpr size_t kMessages = 4;
constexpr size_t kGroups = 3;
// Objects are kept somewhat above the larger packet limit, so that oversize
// packets are reached, but not beyond: copying groups into themselves
// doubles them.
constexpr size_t kMaxEncodedBytes = 40000;
constexpr size_t kMaxLongText = 20000;

class Session {
 public:
  Session() { sender_.openTarget("127.0.0.1", receiver_.port()); }

  void run(FuzzedDataProvider& input) {
    std::array<ofxOscMessage, kMessages> messages;
    std::array<MessageModel, kMessages> messageModels;
    std::array<ofxOscGroup, kGroups> groups;
    std::array<GroupModel, kGroups> groupModels;

    while (input.remaining_bytes() > 0) {
      const size_t m = input.ConsumeIntegralInRange<size_t>(0, kMessages - 1);
      const size_t g = input.ConsumeIntegralInRange<size_t>(0, kGroups - 1);
      ofxOscMessage& message = messages[m];
      MessageModel& messageModel = messageModels[m];
      ofxOscGroup& group = groups[g];
      GroupModel& groupModel = groupModels[g];

      ++counts.operations;
      const int operation = input.ConsumeIntegralInRange<int>(0, 16);
      switch (operation) {
        case 0: {
          std::string address = input.ConsumeRandomLengthString(64);
          MessageModel grown = messageModel;
          grown.address = address;
          if (messageSize(grown) > kMaxEncodedBytes) break;
          message.assignAddress(address);
          messageModel.address = std::move(address);
          break;
        }
        case 1: {
          const int32_t value = input.ConsumeIntegral<int32_t>();
          message.appendInt32Arg(value);
          messageModel.args.push_back({OFXOSC_TYPE_INT32, value, 0, {}});
          break;
        }
        case 2: {
          const uint32_t bits = input.ConsumeIntegral<uint32_t>();
          message.appendFloatArg(floatOf(bits));
          messageModel.args.push_back({OFXOSC_TYPE_FLOAT, 0, bits, {}});
          break;
        }
        case 3:
        case 4: {
          // Short strings from the input, or long runs of one byte that reach
          // the packet limits with few input bytes.
          std::string text = input.ConsumeBool()
                                 ? input.ConsumeRandomLengthString(64)
                                 : std::string(input.ConsumeIntegralInRange<size_t>(0, kMaxLongText),
                                               static_cast<char>(input.ConsumeIntegral<uint8_t>()));
          const bool asAddress = input.ConsumeBool();
          MessageModel grown = messageModel;
          if (asAddress) {
            grown.address = text;
          } else {
            grown.args.push_back({OFXOSC_TYPE_STRING, 0, 0, text});
          }
          if (messageSize(grown) > kMaxEncodedBytes) break;
          if (asAddress) {
            message.assignAddress(text);
          } else {
            message.appendStringArg(text);
          }
          messageModel = std::move(grown);
          break;
        }
        case 5: {  // assignment, possibly onto itself
          const size_t from = input.ConsumeIntegralInRange<size_t>(0, kMessages - 1);
          message = messages[from];
          messageModel = messageModels[from];
          checkMessage(messages[from], messageModels[from]);
          break;
        }
        case 6: {  // copy construction; the copy dies here, its source lives on
          const size_t from = input.ConsumeIntegralInRange<size_t>(0, kMessages - 1);
          {
            const ofxOscMessage copy(messages[from]);
            checkMessage(copy, messageModels[from]);
            message = copy;
          }
          messageModel = messageModels[from];
          checkMessage(messages[from], messageModels[from]);
          break;
        }
        case 7:
          message.clearAll();
          messageModel.address.clear();
          messageModel.args.clear();
          break;
        case 8: {
          std::string host = input.ConsumeRandomLengthString(32);
          const int32_t port = input.ConsumeIntegral<int32_t>();
          message.setRemoteEndpoint(host, port);
          messageModel.remoteHost = std::move(host);
          messageModel.remotePort = port;
          break;
        }
        case 9: {
          if (bundleSize(groupModel) + 4 + messageSize(messageModel) > kMaxEncodedBytes) break;
          group.addMessage(message);
          groupModel.messages.push_back(messageModel);
          break;
        }
        case 10: {  // nesting, possibly a group into itself
          const size_t from = input.ConsumeIntegralInRange<size_t>(0, kGroups - 1);
          if (bundleSize(groupModel) + 4 + bundleSize(groupModels[from]) > kMaxEncodedBytes) break;
          group.addGroup(groups[from]);
          GroupModel nested = groupModels[from];
          groupModel.groups.push_back(std::move(nested));
          break;
        }
        case 11: {  // assignment, possibly onto itself
          const size_t from = input.ConsumeIntegralInRange<size_t>(0, kGroups - 1);
          group = groups[from];
          groupModel = groupModels[from];
          break;
        }
        case 12: {
          const size_t from = input.ConsumeIntegralInRange<size_t>(0, kGroups - 1);
          {
            const ofxOscGroup copy(groups[from]);
            checkGroup(copy, groupModels[from]);
            group = copy;
          }
          groupModel = groupModels[from];
          checkGroup(groups[from], groupModels[from]);
          break;
        }
        case 13:
          group = ofxOscGroup();
          groupModel = GroupModel();
          break;
        case 14:
          transmitMessage(message, messageModel);
          break;
        case 15:
          transmitBundle(group, groupModel);
          break;
        default: {  // a message added and then read back through the group
          if (bundleSize(groupModel) + 4 + messageSize(messageModel) > kMaxEncodedBytes) break;
          group.addMessage(message);
          groupModel.messages.push_back(messageModel);
          message = group.getMessageAt(group.getMessageCount() - 1);
          break;
        }
      }
      // Only what the operation touched: whole groups after every step would
      // make long inputs quadratic.
      if (operation <= 8 || operation == 14 || operation == 16) checkMessage(message, messageModel);
      if (operation >= 9) checkGroup(group, groupModel);
    }
    for (size_t i = 0; i < kMessages; ++i) checkMessage(messages[i], messageModels[i]);
    for (size_t i = 0; i < kGroups; ++i) transmitBundle(groups[i], groupModels[i]);
  }

 private:
  // A packet of `size` bytes must go out exactly when it is no larger than
  // `capacity` (oscpack's reserve for type tags still to come never exceeds
  // the packet's final size); returns whether the send went through.
  template <typename Send>
  bool sendChecked(size_t size, size_t capacity, Send send) {
    bool thrown = false;
    try {
      send();
    } catch (const osc::OutOfBufferMemoryException&) {
      thrown = true;
    }
    if (thrown) {
      require(size > capacity, "OutOfBufferMemoryException for a packet that fits");
      require(sender_.isOpen(), "an oversize packet closed the sender");
      require(!receiver_.receive(std::chrono::milliseconds(0)), "an oversize packet sent something");
      return false;
    }
    require(size <= capacity, "an oversize packet raised nothing");
    return true;
  }

  testsupport::Bytes receiveDatagram(size_t expectedSize) {
    auto datagram = receiver_.receive(std::chrono::milliseconds(2000));
    require(datagram.has_value(), "no datagram arrived");
    require(datagram->size() == expectedSize, "datagram size differs");
    counts.largestDatagram = std::max(counts.largestDatagram, datagram->size());
    return std::move(*datagram);
  }

  void transmitMessage(const ofxOscMessage& message, const MessageModel& model) {
    const size_t size = messagePacketSize(model);
    if (!sendChecked(size, ofxOscSender::kMessagePacketBytes,
                     [&] { sender_.transmitMessage(message); })) {
      ++counts.messagesOversize;
      return;
    }
    ++counts.messagesSent;
    const testsupport::Bytes datagram = receiveDatagram(size);
    try {
      const osc::ReceivedPacket packet(datagram.data(), datagram.size());
      require(packet.IsBundle(), "transmitMessage did not send a bundle");
      const osc::ReceivedBundle bundle(packet);
      require(bundle.TimeTag() == 1, "time tag is not 1");
      require(bundle.ElementCount() == 1, "transmitMessage bundle has not one element");
      checkDecodedMessage(*bundle.ElementsBegin(), model);
    } catch (const osc::Exception& e) {
      std::fprintf(stderr, "oscpack: %s\n", e.what());
      fail("the datagram does not decode");
    }
  }

  void transmitBundle(const ofxOscGroup& group, const GroupModel& model) {
    const size_t size = bundleSize(model);
    if (!sendChecked(size, ofxOscSender::kBundlePacketBytes,
                     [&] { sender_.transmitBundle(group); })) {
      ++counts.bundlesOversize;
      return;
    }
    ++counts.bundlesSent;
    counts.deepestNesting = std::max(counts.deepestNesting, nesting(model));
    const testsupport::Bytes datagram = receiveDatagram(size);
    try {
      const osc::ReceivedPacket packet(datagram.data(), datagram.size());
      require(packet.IsBundle(), "transmitBundle did not send a bundle");
      checkDecodedBundle(osc::ReceivedBundle(packet), model);
    } catch (const osc::Exception& e) {
      std::fprintf(stderr, "oscpack: %s\n", e.what());
      fail("the datagram does not decode");
    }
  }

  testsupport::UdpReceiver receiver_;
  ofxOscSender sender_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(printCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session session;
  FuzzedDataProvider input(data, size);
  session.run(input);
  return 0;
}
