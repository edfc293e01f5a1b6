#pragma once

#include <cstdint>
#include <vector>

#include "ofxOscMessage.h"

// The content of one OSC bundle for ofxOscSender::transmitBundle: messages
// and nested groups, each kept in the order added. The group holds its own
// copies; copying a group copies everything in it, and moving it moves its
// lists without copying or allocating.
//
// On the wire a bundle lists its nested groups first, then its messages,
// whatever order they were added in.
class ofxOscGroup {
 public:
  // Stores a copy at the end of the message list.
  void addMessage(const ofxOscMessage& message);
  // Takes the message over at the end of the list, without copying it.
  void addMessage(ofxOscMessage&& message);
  // Room for `count` messages in all, so that adding up to that many
  // allocates nothing for the list itself (a bundle whose size is known
  // before it is built asks once). A count below the number held, or below
  // 0, changes nothing.
  void reserveMessages(int32_t count);
  // Stores a copy at the end of the group list; a group may be added to
  // itself (the copy is its content before the call).
  void addGroup(const ofxOscGroup& group);

  int32_t getMessageCount() const;
  int32_t getGroupCount() const;

  // Index from 0, below the matching count; throws std::out_of_range
  // otherwise.
  const ofxOscMessage& getMessageAt(int32_t index) const;
  const ofxOscGroup& getGroupAt(int32_t index) const;

 private:
  std::vector<ofxOscMessage> messages_;
  std::vector<ofxOscGroup> groups_;
};
