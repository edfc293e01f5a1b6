/*
 * Tests for ofxOscMessage and its argument classes: types reported through the base class,
 * argument order, clearing, access to stored strings, conversions between types with the warnings
 * and errors each prints on standard error, and copies and moves. The conversions are one table of
 * cases run by a single parameterized test, which fills a message, captures standard error around
 * one call and compares both the returned text and the captured lines. The copy tests build a
 * message with a long address and string and compare each copy with it through expectSameAsSample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ofxOscArgFloat.h"
#include "ofxOscArgInt32.h"
#include "ofxOscArgString.h"
#include "ofxOscMessage.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Type codes 0 to 3 and their names come through calls on the base pointer; a plain ofxOscArg
// reports 0 and "none".
TEST(OscArg, ReportsItsTypeThroughTheBase) {
  const std::unique_ptr<ofxOscArg> args[] = {
      std::make_unique<ofxOscArg>(), std::make_unique<ofxOscArgInt32>(-5),
      std::make_unique<ofxOscArgFloat>(0.25f), std::make_unique<ofxOscArgString>("abc")};
  const int32_t codes[] = {0, 1, 2, 3};
  const char* names[] = {"none", "int32", "float", "string"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(args[i]->typeCode(), codes[i]);
    EXPECT_EQ(args[i]->typeName(), names[i]);
  }
  // The static_casts rely on the order of the array above, indexes 1 to 3.
  EXPECT_EQ(static_cast<const ofxOscArgInt32&>(*args[1]).value(), -5);
  EXPECT_EQ(static_cast<const ofxOscArgFloat&>(*args[2]).value(), 0.25f);
  EXPECT_EQ(static_cast<const ofxOscArgString&>(*args[3]).value(), "abc");
}

TEST(OscArg, StringKeepsItsOwnCopy) {
  std::string text = "before";
  const ofxOscArgString arg(text);
  text[0] = 'X';
  EXPECT_EQ(arg.value(), "before");
}

TEST(OscMessage, StartsEmpty) {
  const ofxOscMessage message;
  EXPECT_EQ(message.readAddress(), "");
  EXPECT_EQ(message.getArgCount(), 0);
  EXPECT_EQ(message.getRemoteHost(), "");
  EXPECT_EQ(message.getRemotePort(), 0);
}

TEST(OscMessage, KeepsArgumentsInOrderWithTheirTypes) {
  // Standard error is captured from the start, so a warning from any of the getters below would
  // show in the final check.
  CaptureStderr();
  ofxOscMessage message;
  message.assignAddress("/face/x");
  message.appendStringArg("s");
  message.appendInt32Arg(3);
  message.appendFloatArg(1.5f);
  message.appendInt32Arg(4);
  EXPECT_EQ(message.readAddress(), "/face/x");
  ASSERT_EQ(message.getArgCount(), 4);
  const int32_t types[] = {3, 1, 2, 1};
  const char* names[] = {"string", "int32", "float", "int32"};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(message.getArgType(i), types[i]);
    EXPECT_EQ(message.getArgTypeName(i), names[i]);
  }
  EXPECT_EQ(message.getArgAsString(0), "s");
  EXPECT_EQ(message.getArgAsInt32(1), 3);
  EXPECT_EQ(message.getArgAsFloat(2), 1.5f);
  EXPECT_EQ(message.getArgAsInt32(3), 4);
  message.assignAddress("/other");
  EXPECT_EQ(message.readAddress(), "/other");
  // Matching types print nothing.
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(OscMessage, ClearAllEmptiesAddressAndArgumentsButKeepsTheRemoteEndpoint) {
  ofxOscMessage message;
  message.assignAddress("/a");
  message.appendFloatArg(1.0f);
  message.appendStringArg("x");
  message.setRemoteEndpoint("somewhere", 9000);
  message.clearAll();
  EXPECT_EQ(message.readAddress(), "");
  EXPECT_EQ(message.getArgCount(), 0);
  EXPECT_EQ(message.getRemoteHost(), "somewhere");
  EXPECT_EQ(message.getRemotePort(), 9000);
  // A cleared message takes new arguments again from index 0.
  message.appendInt32Arg(2);
  EXPECT_EQ(message.getArgCount(), 1);
}

TEST(OscMessage, StringArgIsTheStringWhereTheMessageKeepsIt) {
  using namespace std::string_literals;
  ofxOscMessage message;
  message.appendInt32Arg(1);
  // The s suffix makes a std::string of five bytes with the NUL inside; a plain char literal would
  // end at the NUL.
  message.appendStringArg("ab\0cd"s);
  message.appendStringArg("");
  message.appendFloatArg(2.0f);
  CaptureStderr();
  // stringArg returns a view into the stored string: its size covers the embedded NUL, a NUL
  // follows its end, and a second call yields the same pointer.
  const std::string_view withNul = message.stringArg(1);
  EXPECT_EQ(withNul, "ab\0cd"s) << "every byte, NULs included";
  EXPECT_EQ(withNul.data()[withNul.size()], '\0') << "a C string too";
  EXPECT_EQ(message.stringArg(1).data(), withNul.data()) << "not a copy";
  EXPECT_EQ(message.stringArg(2), "");
  EXPECT_EQ(message.stringArg(2).data()[0], '\0');
  // Not a string argument: "" and no line.
  for (const int32_t index : {0, 3, 4, -1}) {
    // Indexes 0 and 3 hold an int32 and a float, 4 and -1 lie outside the list; each gives an
    // empty view that still points at a NUL, and prints nothing.
    EXPECT_EQ(message.stringArg(index), "") << index;
    EXPECT_EQ(message.stringArg(index).data()[0], '\0') << index;
  }
  EXPECT_EQ(GetCapturedStderr(), "");
}

// ---- Conversions and their console lines -----------------------------------

std::string asText(int32_t value) { return "i:" + std::to_string(value); }
// %.9g prints up to nine significant digits without trailing zeros, so 0.25 prints as 0.25 and
// 16777216 as 16777216.
std::string asText(float value) {
  char text[48];
  std::snprintf(text, sizeof text, "f:%.9g", static_cast<double>(value));
  return text;
}
std::string asText(const std::string& value) { return "s:" + value; }

// A table row: fill adds arguments to a message already addressed, call reads it back as text
// tagged by its type, and result and console are the expected text and the exact standard error
// output.
struct ConversionCase {
  const char* name;
  void (*fill)(ofxOscMessage&);
  std::string (*call)(const ofxOscMessage&);
  std::string result;
  std::string console;
};

// gtest prints a row by its name through this overload instead of dumping the struct's bytes.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class OscConversion : public testing::TestWithParam<ConversionCase> {};

// The answer, and exactly the lines printed on standard error.
TEST_P(OscConversion, ReturnsAndPrints) {
  const ConversionCase& c = GetParam();
  ofxOscMessage message;
  message.assignAddress("/conversion");
  c.fill(message);
  // The capture starts after fill, so only the lines printed by the one call are compared.
  CaptureStderr();
  const std::string result = c.call(message);
  EXPECT_EQ(GetCapturedStderr(), c.console);
  EXPECT_EQ(result, c.result);
}

// The expected lines must match byte for byte; the getters use one colon after the class name
// where getArgType and getArgTypeName use two.
const std::string kTypeOutOf2 = "ofxOscMessage::getArgType: index 2 out of bounds\n";
const std::string kTypeOutOfMinus1 = "ofxOscMessage::getArgType: index -1 out of bounds\n";
const std::string kInt32Warning =
    "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument ";
const std::string kInt32Error = "ofxOscMessage:getArgAsInt32: error: argument ";
const std::string kFloatWarning =
    "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument ";
const std::string kFloatError = "ofxOscMessage:getArgAsFloat: error: argument ";
const std::string kStringFloatWarning =
    "ofxOscMessage:getArgAsString: warning: converting float to string for argument ";
const std::string kStringInt32Warning =
    "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument ";
const std::string kStringError = "ofxOscMessage:getArgAsString: error: argument ";

// An int32 at index 0 and a float at index 1, so index 2 is just past the end.
void twoArgs(ofxOscMessage& m) {
  m.appendInt32Arg(1);
  m.appendFloatArg(2.5f);
}

// Rows run in groups: matching types, reads as float, as int32 and as string, then indexes past
// the end and negative ones. 16777217 needs 25 bits, so as a float it becomes 16777216; floats
// read as int32 truncate toward zero, saturate at the int32 limits, and NaN gives 0. An index
// outside the list makes getArgType return 6, and a read at such an index prints getArgType's line
// twice for the numeric getters and three times for getArgAsString before its own error.
const ConversionCase kConversions[] = {
    {"Int32AsInt32", [](ofxOscMessage& m) { m.appendInt32Arg(7); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:7", ""},
    {"FloatAsFloat", [](ofxOscMessage& m) { m.appendFloatArg(0.25f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsFloat(0)); }, "f:0.25", ""},
    {"StringAsString", [](ofxOscMessage& m) { m.appendStringArg("abc"); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(0)); }, "s:abc", ""},

    {"Int32AsFloat", [](ofxOscMessage& m) { m.appendInt32Arg(7); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsFloat(0)); }, "f:7",
     kFloatWarning + "0\n"},
    {"Int32AsFloatRoundsToNearest", [](ofxOscMessage& m) { m.appendInt32Arg(16777217); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsFloat(0)); }, "f:16777216",
     kFloatWarning + "0\n"},
    {"StringAsFloat", [](ofxOscMessage& m) { m.appendStringArg("1.5"); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsFloat(0)); }, "f:0",
     kFloatError + "0 is not a number\n"},

    {"NegativeFloatAsInt32TruncatesTowardZero", [](ofxOscMessage& m) { m.appendFloatArg(-2.7f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:-2",
     kInt32Warning + "0\n"},
    {"FloatAsInt32TruncatesTowardZero", [](ofxOscMessage& m) { m.appendFloatArg(2.7f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:2",
     kInt32Warning + "0\n"},
    {"HugeFloatAsInt32Saturates", [](ofxOscMessage& m) { m.appendFloatArg(3e9f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:2147483647",
     kInt32Warning + "0\n"},
    {"HugeNegativeFloatAsInt32Saturates", [](ofxOscMessage& m) { m.appendFloatArg(-3e9f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:-2147483648",
     kInt32Warning + "0\n"},
    {"NanAsInt32IsZero", [](ofxOscMessage& m) { m.appendFloatArg(std::nanf("")); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:0",
     kInt32Warning + "0\n"},
    {"SecondArgumentNamesItsIndex", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(1)); }, "i:2",
     kInt32Warning + "1\n"},
    {"StringAsInt32", [](ofxOscMessage& m) { m.appendStringArg("12"); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(0)); }, "i:0",
     kInt32Error + "0 is not a number\n"},

    {"FloatAsString", [](ofxOscMessage& m) { m.appendFloatArg(0.5f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(0)); }, "s:0.500000",
     kStringFloatWarning + "0\n"},
    {"LargeFloatAsString", [](ofxOscMessage& m) { m.appendFloatArg(-3.4028234663852886e38f); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(0)); },
     "s:-340282346638528859811704183484516925440.000000", kStringFloatWarning + "0\n"},
    {"Int32AsString", [](ofxOscMessage& m) { m.appendInt32Arg(42); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(0)); }, "s:42",
     kStringInt32Warning + "0\n"},
    {"SmallestInt32AsString", [](ofxOscMessage& m) { m.appendInt32Arg(-2147483647 - 1); },
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(0)); }, "s:-2147483648",
     kStringInt32Warning + "0\n"},

    {"TypeOutOfBounds", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgType(2)); }, "i:6", kTypeOutOf2},
    {"TypeNameOutOfBounds", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgTypeName(2)); }, "s:INDEX OUT OF BOUNDS",
     "ofxOscMessage::getArgTypeName: index 2 out of bounds\n"},
    {"Int32OutOfBounds", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(2)); }, "i:0",
     kTypeOutOf2 + kTypeOutOf2 + kInt32Error + "2 is not a number\n"},
    {"FloatOutOfBounds", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsFloat(2)); }, "f:0",
     kTypeOutOf2 + kTypeOutOf2 + kFloatError + "2 is not a number\n"},
    {"StringOutOfBounds", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(2)); }, "s:",
     kTypeOutOf2 + kTypeOutOf2 + kTypeOutOf2 + kStringError + "2 is not a string\n"},

    {"NegativeTypeIndex", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgType(-1)); }, "i:6", kTypeOutOfMinus1},
    {"NegativeTypeNameIndex", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgTypeName(-1)); },
     "s:INDEX OUT OF BOUNDS", "ofxOscMessage::getArgTypeName: index -1 out of bounds\n"},
    {"NegativeInt32Index", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsInt32(-1)); }, "i:0",
     kTypeOutOfMinus1 + kTypeOutOfMinus1 + kInt32Error + "-1 is not a number\n"},
    {"NegativeFloatIndex", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsFloat(-1)); }, "f:0",
     kTypeOutOfMinus1 + kTypeOutOfMinus1 + kFloatError + "-1 is not a number\n"},
    {"NegativeStringIndex", twoArgs,
     [](const ofxOscMessage& m) { return asText(m.getArgAsString(-1)); }, "s:",
     kTypeOutOfMinus1 + kTypeOutOfMinus1 + kTypeOutOfMinus1 + kStringError +
         "-1 is not a string\n"},
    {"EmptyMessageIndexZero", [](ofxOscMessage&) {},
     [](const ofxOscMessage& m) { return asText(m.getArgType(0)); }, "i:6",
     "ofxOscMessage::getArgType: index 0 out of bounds\n"},
};

// Each row's name becomes the test's name, so names must be distinct and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, OscConversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<ConversionCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- Copies ----------------------------------------------------------------

ofxOscMessage sample() {
  // The address and the string are longer than a std::string keeps inside itself, so a copy needs
  // storage of its own for each.
  ofxOscMessage message;
  message.assignAddress("/sample/address/long/enough/for/the/heap");
  message.appendInt32Arg(-7);
  message.appendFloatArg(0.3125f);
  message.appendStringArg("a string long enough to live on the heap");
  message.setRemoteEndpoint("remote.example", 5005);
  return message;
}

// Compares everything a message shows; prints nothing for matching types.
void expectSameAsSample(const ofxOscMessage& message) {
  EXPECT_EQ(message.readAddress(), "/sample/address/long/enough/for/the/heap");
  // ASSERT stops the helper before the indexed reads when the count differs.
  ASSERT_EQ(message.getArgCount(), 3);
  EXPECT_EQ(message.getArgType(0), 1);
  EXPECT_EQ(message.getArgAsInt32(0), -7);
  EXPECT_EQ(message.getArgType(1), 2);
  EXPECT_EQ(message.getArgAsFloat(1), 0.3125f);
  EXPECT_EQ(message.getArgType(2), 3);
  EXPECT_EQ(message.getArgAsString(2), "a string long enough to live on the heap");
  EXPECT_EQ(message.getRemoteHost(), "remote.example");
  EXPECT_EQ(message.getRemotePort(), 5005);
}

// A long address, five long strings and a float: assignment must release six arguments and put
// three in their place.
ofxOscMessage fullTarget() {
  ofxOscMessage target;
  target.assignAddress("/old/target/address/on/the/heap/too");
  for (int i = 0; i < 5; ++i) target.appendStringArg("an old argument that must be destroyed");
  target.appendFloatArg(9.0f);
  return target;
}

TEST(OscMessageCopy, ConstructionIsDeepAndOutlivedByTheSource) {
  const ofxOscMessage source = sample();
  {
    ofxOscMessage copy(source);
    expectSameAsSample(copy);
    // The copy is changed and destroyed in an inner scope, then the source is checked, so the two
    // must share no storage.
    copy.clearAll();
    copy.appendInt32Arg(1);
  }
  expectSameAsSample(source);
}

TEST(OscMessageCopy, SourceOutlivedByTheCopy) {
  auto source = std::make_unique<ofxOscMessage>(sample());
  const ofxOscMessage copy(*source);
  // The source is freed before the copy is read, so the copy must own every string it shows.
  source.reset();
  expectSameAsSample(copy);
}

TEST(OscMessageCopy, AssignmentReplacesEverythingInTheTarget) {
  const ofxOscMessage source = sample();
  ofxOscMessage target = fullTarget();
  target = source;
  expectSameAsSample(target);
  // Clearing the target afterwards must leave the source intact.
  target.clearAll();
  expectSameAsSample(source);
}

TEST(OscMessageCopy, CopyFromReplacesEverythingInTheTarget) {
  const ofxOscMessage source = sample();
  ofxOscMessage target = fullTarget();
  // copyFrom returns the target itself, so calls can be chained.
  EXPECT_EQ(&target.copyFrom(source), &target);
  expectSameAsSample(target);
}

TEST(OscMessageCopy, AnEmptySourceEmptiesTheTarget) {
  ofxOscMessage target = fullTarget();
  target = ofxOscMessage();
  EXPECT_EQ(target.readAddress(), "");
  EXPECT_EQ(target.getArgCount(), 0);
}

TEST(OscMessageCopy, SelfAssignmentChangesNothing) {
  ofxOscMessage message = sample();
  const ofxOscMessage& alias = message;
  // Through the alias, operator= and copyFrom each take the message as their own source; neither
  // may lose its contents.
  message = alias;
  expectSameAsSample(message);
  message.copyFrom(alias);
  expectSameAsSample(message);
}

TEST(OscMessageCopy, MovesTakeTheArgumentsOver) {
  ofxOscMessage source = sample();
  ofxOscMessage moved(std::move(source));
  expectSameAsSample(moved);
  ofxOscMessage target = fullTarget();
  target = std::move(moved);
  expectSameAsSample(target);
}

TEST(OscMessageCopy, AMovedFromMessageHasNoArgumentsAndTakesNewOnes) {
  // Runs with 3 arguments and with 13, so that moves are checked both for arguments kept inside
  // the message and for a longer list.
  for (const int extra : {0, 10}) {
    ofxOscMessage source = sample();
    for (int i = 0; i < extra; ++i) source.appendStringArg("more than fits inside the message");
    ofxOscMessage moved(std::move(source));
    EXPECT_EQ(moved.getArgCount(), 3 + extra);
    // A moved-from message is left with no arguments and, below, takes a new address and new
    // arguments as usual.
    EXPECT_EQ(source.getArgCount(), 0) << extra;  // NOLINT(bugprone-use-after-move): what is left
    ofxOscMessage assigned;
    assigned = std::move(moved);
    EXPECT_EQ(moved.getArgCount(), 0) << extra;  // NOLINT(bugprone-use-after-move)
    source.assignAddress("/again");
    source.appendStringArg("new");
    moved.appendFloatArg(0.5f);
    EXPECT_EQ(source.getArgAsString(0), "new");
    EXPECT_EQ(moved.getArgAsFloat(0), 0.5f);
    EXPECT_EQ(assigned.getArgAsString(2), "a string long enough to live on the heap");
  }
}

TEST(OscMessageCopy, CopyingPrintsNothingAndACopyPrintsItsOwnMisuse) {
  const ofxOscMessage source = sample();
  CaptureStderr();
  ofxOscMessage copy(source);
  ofxOscMessage target = fullTarget();
  target = source;
  ofxOscMessage copiedFrom;
  copiedFrom.copyFrom(source);
  ofxOscMessage moved(std::move(copiedFrom));
  EXPECT_EQ(GetCapturedStderr(), "") << "copies and moves print nothing";

  CaptureStderr();
  // Each copy reports its own misuse: index 98 through getArgAsFloat prints getArgType's line
  // twice and then the error, and 3 is just past the moved message's three arguments.
  copy.getArgType(99);
  target.getArgAsFloat(98);
  moved.getArgTypeName(3);
  EXPECT_EQ(GetCapturedStderr(),
            "ofxOscMessage::getArgType: index 99 out of bounds\n"
            "ofxOscMessage::getArgType: index 98 out of bounds\n"
            "ofxOscMessage::getArgType: index 98 out of bounds\n"
            "ofxOscMessage:getArgAsFloat: error: argument 98 is not a number\n"
            "ofxOscMessage::getArgTypeName: index 3 out of bounds\n");
}

}  // namespace
