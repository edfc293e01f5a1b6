/*
 * Tests for ofxOscGroup's two lists, messages and nested groups: each test builds a group through
 * addMessage and addGroup, then reads it back through the counts and the indexed getters. The
 * group stores copies, so later changes to what was added, or destroying the source of a copy or
 * an assignment, leave it as it was. A group added to itself is taken as it stands at that moment,
 * reserving room leaves the content alone, and an index outside either list throws
 * std::out_of_range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>

#include "ofxOscGroup.h"

namespace {

// The address appears twice: as the address and, with " argument" appended, as the one string
// argument, so a test can tell messages apart by either.
ofxOscMessage named(const std::string& address) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendStringArg(address + " argument");
  return message;
}

TEST(OscGroup, KeepsMessagesAndGroupsInTheOrderAdded) {
  ofxOscGroup inner;
  inner.addMessage(named("/inner"));
  ofxOscGroup group;
  EXPECT_EQ(group.getMessageCount(), 0);
  EXPECT_EQ(group.getGroupCount(), 0);
  group.addMessage(named("/first"));
  group.addGroup(inner);
  group.addMessage(named("/second"));
  group.addGroup(ofxOscGroup());
  ASSERT_EQ(group.getMessageCount(), 2);
  ASSERT_EQ(group.getGroupCount(), 2);
  EXPECT_EQ(group.getMessageAt(0).readAddress(), "/first");
  EXPECT_EQ(group.getMessageAt(1).readAddress(), "/second");
  EXPECT_EQ(group.getGroupAt(0).getMessageAt(0).readAddress(), "/inner");
  EXPECT_EQ(group.getGroupAt(1).getMessageCount(), 0);
}

TEST(OscGroup, HoldsItsOwnCopies) {
  ofxOscGroup group;
  {
    ofxOscMessage message = named("/kept");
    ofxOscGroup inner;
    inner.addMessage(named("/inner"));
    group.addMessage(message);
    group.addGroup(inner);
    // Changing the originals after adding them must not reach the group: the message is emptied
    // and the inner group gains a second message, yet the group still shows the old argument and
    // one inner message.
    message.clearAll();
    inner.addMessage(named("/later"));
  }
  EXPECT_EQ(group.getMessageAt(0).getArgAsString(0), "/kept argument");
  EXPECT_EQ(group.getGroupAt(0).getMessageCount(), 1);
}

TEST(OscGroup, CopiesAreDeep) {
  auto original = std::make_unique<ofxOscGroup>();
  ofxOscGroup inner;
  inner.addMessage(named("/inner"));
  original->addGroup(inner);
  original->addMessage(named("/outer"));

  const ofxOscGroup copy(*original);
  ofxOscGroup assigned;
  assigned.addMessage(named("/replaced"));
  assigned = *original;
  // The original is destroyed before anything is read, so the copy and the assignment must own all
  // they hold; the assignment has also dropped its own "/replaced" message.
  original.reset();

  for (const ofxOscGroup* g : {&copy, static_cast<const ofxOscGroup*>(&assigned)}) {
    ASSERT_EQ(g->getMessageCount(), 1);
    ASSERT_EQ(g->getGroupCount(), 1);
    EXPECT_EQ(g->getMessageAt(0).getArgAsString(0), "/outer argument");
    EXPECT_EQ(g->getGroupAt(0).getMessageAt(0).getArgAsString(0), "/inner argument");
  }
}

TEST(OscGroup, CanHoldACopyOfItself) {
  ofxOscGroup group;
  group.addMessage(named("/m"));
  // The second addGroup copies the group as it is by then, already holding one copy of itself, so
  // the two copies hold 0 and 1 groups.
  group.addGroup(group);
  group.addGroup(group);
  ASSERT_EQ(group.getGroupCount(), 2);
  EXPECT_EQ(group.getGroupAt(0).getGroupCount(), 0);
  EXPECT_EQ(group.getGroupAt(1).getGroupCount(), 1);
  EXPECT_EQ(group.getGroupAt(1).getGroupAt(0).getMessageAt(0).readAddress(), "/m");
}

TEST(OscGroup, ReservingRoomChangesNoContent) {
  ofxOscGroup group;
  group.addMessage(named("/a"));
  // Negative counts, INT32_MIN and zero are accepted like positive ones; none throws or alters the
  // message already held.
  for (const int32_t count : {-1, 0, 1, 50, INT32_MIN}) {
    EXPECT_NO_THROW(group.reserveMessages(count)) << count;
    ASSERT_EQ(group.getMessageCount(), 1) << count;
    EXPECT_EQ(group.getMessageAt(0).getArgAsString(0), "/a argument") << count;
  }
  group.addMessage(named("/b"));
  EXPECT_EQ(group.getMessageAt(1).readAddress(), "/b");
}

TEST(OscGroup, IndexOutsideTheListThrows) {
  ofxOscGroup group;
  group.addMessage(named("/m"));
  group.addGroup(ofxOscGroup());
  for (const int32_t index : {-1, 1, 100}) {
    EXPECT_THROW(group.getMessageAt(index), std::out_of_range) << index;
    EXPECT_THROW(group.getGroupAt(index), std::out_of_range) << index;
  }
}

}  // namespace
