/*
 * Stores messages and nested groups in two vectors and hands them out by index through one
 * bounds-checked helper that throws std::out_of_range naming the list and the index.
 */
#include "ofxOscGroup.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace {

template <typename T>
const T& elementAt(const std::vector<T>& list, int32_t index, const char* what) {
  // The negative test comes first, so the cast to size_t never turns -1 into a huge index.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    throw std::out_of_range(std::string("ofxOscGroup: no ") + what + " at index " +
                            std::to_string(index));
  }
  return list[static_cast<size_t>(index)];
}

}  // namespace

void ofxOscGroup::addMessage(const ofxOscMessage& message) { messages_.push_back(message); }

void ofxOscGroup::addMessage(ofxOscMessage&& message) { messages_.push_back(std::move(message)); }

void ofxOscGroup::reserveMessages(int32_t count) {
  // A negative count cast to size_t would ask for an enormous reservation, so only positive counts
  // reach reserve.
  if (count > 0) messages_.reserve(static_cast<size_t>(count));
}

void ofxOscGroup::addGroup(const ofxOscGroup& group) {
  // Copied before the list can grow: `group` may be this group itself.
  ofxOscGroup copy(group);
  groups_.push_back(std::move(copy));
}

int32_t ofxOscGroup::getMessageCount() const { return static_cast<int32_t>(messages_.size()); }

int32_t ofxOscGroup::getGroupCount() const { return static_cast<int32_t>(groups_.size()); }

const ofxOscMessage& ofxOscGroup::getMessageAt(int32_t index) const {
  return elementAt(messages_, index, "message");
}

const ofxOscGroup& ofxOscGroup::getGroupAt(int32_t index) const {
  return elementAt(groups_, index, "group");
}
