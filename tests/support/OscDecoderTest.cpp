// The tests' OSC decoder on datagrams written out by hand: every argument
// type the programs send, bundles nested in bundles, and malformed datagrams,
// each of which must come back as its reason, not as a crash or a hang.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "OscDecoder.h"

using namespace std::string_literals;
using testsupport::Bytes;
using testsupport::decodeOsc;
using testsupport::OscBundle;
using testsupport::OscMessage;
using testsupport::OscPacket;

namespace {

// Every bundle case starts with this 16-byte header ("#bundle" with its NUL, then the 8-byte time
// tag) and puts a 4-byte big-endian size before each element.
const Bytes kHeader = "#bundle\0" "\0\0\0\0\0\0\0\1"s;  // time tag 1, "immediately"

// One table row; its name also becomes the gtest parameter name, so it must be a unique identifier
// within its table.
struct DecoderCase {
  const char* name;
  Bytes datagram;
  std::string decoded;  // the packet as text, or "error: " and the reason
};

// gtest prints a parameter with this; only the name, since the test streams the bytes as hex
// itself.
void PrintTo(const DecoderCase& c, std::ostream* out) { *out << c.name; }

// Both outcomes become one string, so one EXPECT_EQ covers well-formed and malformed rows alike.
std::string decodedText(const Bytes& datagram) {
  const testsupport::OscDecoding decoding = decodeOsc(datagram);
  return decoding ? text(*decoding.packet) : "error: " + decoding.error;
}

// Empty fixture; it only carries the DecoderCase parameter type.
class Decoder : public testing::TestWithParam<DecoderCase> {};

TEST_P(Decoder, ReadsTheDatagramAsWrittenByHand) {
  // On a mismatch the datagram goes out as hex so the failing bytes can be read.
  EXPECT_EQ(decodedText(GetParam().datagram), GetParam().decoded) << testsupport::hex(GetParam().datagram);
}

// Strings are NUL-terminated and padded to whole 4-byte words, so "/abc" takes 8 bytes while "/i"
// takes 4; arguments are 4-byte big-endian words. The float row covers a negative value, infinity,
// the smallest denormal, negative zero and a plain fraction.
const DecoderCase kWellFormed[] = {
    {"MessageWithoutArguments", "/abc\0\0\0\0" ",\0\0\0"s, "/abc ,"},
    {"Int32s", "/i\0\0" ",iii\0\0\0\0" "\xff\xff\xff\xfe" "\x7f\xff\xff\xff" "\x80\0\0\0"s,
     "/i ,iii -2 2147483647 -2147483648"},
    {"Floats", "/f\0\0" ",fffff\0\0" "\xbe\x80\0\0" "\x7f\x80\0\0" "\0\0\0\1" "\x80\0\0\0" "\x3e\xa0\0\0"s,
     "/f ,fffff -0.25 inf 1.40129846e-45 -0 0.3125"},
    {"Strings", "/s\0\0" ",sss\0\0\0\0" "abc\0" "abcd\0\0\0\0" "\0\0\0\0"s, "/s ,sss \"abc\" \"abcd\" \"\""},
    {"MixedInOrder", "/mix\0\0\0\0" ",ifsi\0\0\0" "\0\0\0\1" "\x40\0\0\0" "hi\0\0" "\xff\xff\xff\xff"s,
     "/mix ,ifsi 1 2 \"hi\" -1"},
    {"TheTrackersFaceX", kHeader + "\0\0\0\x10" "/face/x\0" ",f\0\0" "\x3e\x80\0\0"s, "#bundle 1 [/face/x ,f 0.25]"},
    {"EmptyBundleAndItsTimeTag", "#bundle\0" "\x83\xaa\x7e\x80\0\0\0\x05"s, "#bundle 9487534653230284805 []"},
    {"NestedBundleAheadOfAMessage",
     kHeader + "\0\0\0\x20"s + kHeader + "\0\0\0\x0c" "/n\0\0" ",f\0\0" "\x3f\xc0\0\0" "\0\0\0\x0c" "/m\0\0" ",i\0\0" "\0\0\0\1"s,
     "#bundle 1 [#bundle 1 [/n ,f 1.5]; /m ,i 1]"},
    {"BundlesThreeDeepInOrder",
     kHeader + "\0\0\0\x0c" "/a\0\0" ",i\0\0" "\0\0\0\x07" "\0\0\0\x3c" "#bundle\0" "\0\0\0\0\0\0\0\x02" "\0\0\0\x10"s +
         kHeader + "\0\0\0\x08" "/c\0\0" ",\0\0\0" "\0\0\0\x08" "/b\0\0" ",\0\0\0"s,
     "#bundle 1 [/a ,i 7; #bundle 2 [#bundle 1 []; /c ,; /b ,]]"},
};

// Names the cases after DecoderCase::name instead of their index.
INSTANTIATE_TEST_SUITE_P(WellFormed, Decoder, testing::ValuesIn(kWellFormed),
                         [](const testing::TestParamInfo<DecoderCase>& info) { return std::string(info.param.name); });

// Reasons are compared verbatim. "/ab" fails on its size before anything else is read, while
// "/abc" is a whole word with no NUL in it. A size word of 0x10 asks for 16 bytes where only 8
// follow. In NestedElementSizeMinusFour the outer size 0x14 is the inner 16-byte header plus its
// 4-byte size word, so the bad size is found one level down.
const DecoderCase kMalformed[] = {
    {"Empty", "", "error: zero length elements not permitted"},
    {"NotAWholeWord", "/ab"s, "error: element size must be multiple of four"},
    {"UnterminatedAddress", "/abc"s, "error: unterminated address pattern"},
    {"UnterminatedTypeTags", "/ab\0" ",iii"s, "error: type tags were not terminated before end of message"},
    {"Int32CutOff", "/ab\0" ",i\0\0"s, "error: arguments exceed message size"},
    {"FloatCutOff", "/ab\0" ",ff\0" "\0\0\0\0"s, "error: arguments exceed message size"},
    {"UnterminatedString", "/ab\0" ",s\0\0" "abcd"s, "error: unterminated string argument"},
    {"UnknownTypeTag", "/ab\0" ",x\0\0"s, "error: unknown type tag"},
    {"ATypeTheProgramsNeverSend", "/ab\0" ",d\0\0" "\0\0\0\0\0\0\0\1"s,
     "error: an argument of type 'd', which these tests do not read"},
    {"BundleShorterThanItsHeader", "#bundle\0" "\0\0\0\0"s, "error: packet too short for bundle"},
    {"BadBundleTag", "#bundlx\0" "\0\0\0\0\0\0\0\1"s, "error: bad bundle address pattern"},
    {"ElementSizePastTheEnd", kHeader + "\0\0\0\x10" "/ab\0" ",\0\0\0"s, "error: packet too short for bundle element"},
    {"ElementCutOffAtItsSize", kHeader + "\0\0\0\x08"s, "error: packet too short for bundle element"},
    // oscpack alone would go round in circles on -4, and back through
    // memory on sizes of 2^31 and more.
    {"ElementSizeMinusFour", kHeader + "\xff\xff\xff\xfc"s, "error: packet too short for bundle element"},
    {"ElementSizeTwoToThe31", kHeader + "\x80\0\0\0" "/ab\0" ",\0\0\0"s, "error: packet too short for bundle element"},
    {"ElementSizeNotAWholeWord", kHeader + "\0\0\0\x07" "/ab\0" ",\0\0\0"s,
     "error: bundle element size must be multiple of four"},
    {"ZeroLengthElement", kHeader + "\0\0\0\0" "\0\0\0\x08" "/ab\0" ",\0\0\0"s, "error: zero length messages not permitted"},
    {"NestedBundleCutShort", kHeader + "\0\0\0\x08" "#bundle\0"s, "error: packet too short for bundle"},
    {"NestedElementSizeMinusFour", kHeader + "\0\0\0\x14"s + kHeader + "\xff\xff\xff\xfc"s,
     "error: packet too short for bundle element"},
    {"MessageInABundleCutOff", kHeader + "\0\0\0\x08" "/ab\0" ",i\0\0"s, "error: arguments exceed message size"},
};

// Same naming as the well-formed suite.
INSTANTIATE_TEST_SUITE_P(Malformed, Decoder, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<DecoderCase>& info) { return std::string(info.param.name); });

// The values themselves, not only their text: each argument's own type.
TEST(DecodedValues, ArgumentsKeepTheirTypesAndExactValues) {
  // ",ifsf" with its NUL is 6 bytes, padded to 8; the arguments follow as four words.
  const auto decoding =
      decodeOsc("/mix\0\0\0\0" ",ifsf\0\0\0" "\0\0\0\2" "\x40\0\0\0" "hi\0\0" "\x7f\xc0\0\x01"s);
  ASSERT_TRUE(decoding) << decoding.error;
  // message() is null when the packet is a bundle.
  const OscMessage* message = decoding.packet->message();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->typeTags(), "ifsf");
  EXPECT_EQ(message->argument<int32_t>(0), 2);
  // argument<T> returns nothing on a type mismatch rather than converting.
  EXPECT_EQ(message->argument<float>(0), std::nullopt) << "an int32 is no float";
  EXPECT_EQ(message->argument<float>(1), 2.0f);
  EXPECT_EQ(message->argument<int32_t>(1), std::nullopt) << "a float is no int32";
  EXPECT_EQ(message->argument<std::string>(2), "hi");
  // Index 4 is one past the four arguments.
  EXPECT_EQ(message->argument<int32_t>(4), std::nullopt) << "past the last argument";
  // A NaN comes through bit for bit.
  const std::optional<float> nan = message->argument<float>(3);
  ASSERT_TRUE(nan && std::isnan(*nan));
  uint32_t bits = 0;
  // The bits are compared because NaN compares unequal to everything, so EXPECT_EQ on the float
  // itself could never pass.
  std::memcpy(&bits, &*nan, sizeof bits);
  EXPECT_EQ(bits, 0x7fc00001u);

  const OscPacket expected{OscMessage{"/mix", {2, 2.0f, "hi"s, *nan}}};
  // Variant equality compares the floats with ==, so the NaN argument alone makes the packets
  // differ.
  EXPECT_NE(*decoding.packet, expected) << "NaN equals nothing, itself included";
  // Argument 0 (int32 2) does match, so the inequality above comes only from the NaN.
  EXPECT_EQ(decoding.packet->message()->arguments[0], expected.message()->arguments[0]);
}

TEST(DecodedValues, ABundleIsItsTimeTagAndItsElementsInOrder) {
  // The outer size 0x20 is 32 bytes: the inner 16-byte header, its 4-byte size and its 12-byte
  // "/n" message.
  const auto decoding = decodeOsc(kHeader + "\0\0\0\x20"s + kHeader + "\0\0\0\x0c" "/n\0\0" ",f\0\0" "\x3f\xc0\0\0"s +
                                  "\0\0\0\x0c" "/m\0\0" ",i\0\0" "\0\0\0\1"s);
  ASSERT_TRUE(decoding) << decoding.error;
  const OscPacket expected{OscBundle{1, {OscPacket{OscBundle{1, {OscPacket{OscMessage{"/n", {1.5f}}}}}},
                                         OscPacket{OscMessage{"/m", {1}}}}}};
  EXPECT_EQ(*decoding.packet, expected);
  ASSERT_NE(decoding.packet->bundle(), nullptr);
  // A bundle packet has no message() even when it contains messages.
  EXPECT_EQ(decoding.packet->message(), nullptr);
  // Every message in order, the nested bundle's where it stands.
  const std::vector<OscMessage> messages = decoding.packet->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].address, "/n");
  EXPECT_EQ(messages[1].address, "/m");
  // Another time tag, or an int32 where a float was, is another packet.
  OscPacket later = expected;
  // std::get throws std::bad_variant_access unless the packet holds a bundle, which it does here.
  std::get<OscBundle>(later.content).timeTag = 2;
  EXPECT_NE(*decoding.packet, later);
  const OscPacket typed{OscBundle{1, {OscPacket{OscBundle{1, {OscPacket{OscMessage{"/n", {1}}}}}},
                                      OscPacket{OscMessage{"/m", {1}}}}}};
  // Only the nested message's argument differs, int32 1 against float 1.5, and that is enough for
  // inequality.
  EXPECT_NE(*decoding.packet, typed);
}

TEST(DecodedValues, AMalformedDatagramIsAReasonAndNoPacket) {
  const auto decoding = decodeOsc(kHeader + "\xff\xff\xff\xfc"s);
  EXPECT_FALSE(decoding);
  // On error the packet is left empty; only the reason is set.
  EXPECT_FALSE(decoding.packet.has_value());
  EXPECT_EQ(decoding.error, "packet too short for bundle element");
}

}  // namespace
