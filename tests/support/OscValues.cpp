/*
 * Implements the plain-value OSC model: type tags, flattening of nested bundles, equality and a
 * one-line text form. Visitors over OscArgument choose the per-type behaviour, and collectMessages
 * walks bundles depth first, so a nested bundle's messages appear where that bundle stands.
 * Equality compares the variants themselves, so an int32 never equals a float and a NaN argument
 * makes two packets unequal.
 */
#include "OscValues.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace testsupport {

namespace {

// Maps each OscArgument alternative to its OSC type tag character.
struct TypeTag {
  char operator()(int32_t) const { return 'i'; }
  char operator()(float) const { return 'f'; }
  char operator()(const std::string&) const { return 's'; }
};

struct ArgumentText {
  std::ostream& out;
  void operator()(int32_t value) const { out << value; }
  void operator()(float value) const {
    char text[32];
    // Printed through double with %.9g: nine significant digits tell any two floats apart, and
    // 0.25 prints as "0.25", infinity as "inf".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    out << text;
  }
  // Strings are quoted as they are, with no escaping.
  void operator()(const std::string& value) const { out << '"' << value << '"'; }
};

void collectMessages(const OscPacket& packet, std::vector<OscMessage>& into) {
  if (const OscMessage* message = packet.message()) {
    into.push_back(*message);
    return;
  }
  // Not a message, so the variant holds a bundle and bundle() is not null.
  for (const OscPacket& element : packet.bundle()->elements) collectMessages(element, into);
}

}  // namespace

std::string OscMessage::typeTags() const {
  std::string tags;
  for (const OscArgument& argument : arguments) tags += std::visit(TypeTag{}, argument);
  return tags;
}

std::vector<OscMessage> OscPacket::messages() const {
  std::vector<OscMessage> all;
  collectMessages(*this, all);
  return all;
}

bool operator==(const OscMessage& a, const OscMessage& b) {
  return a.address == b.address && a.arguments == b.arguments;
}

bool operator==(const OscBundle& a, const OscBundle& b) {
  return a.timeTag == b.timeTag && a.elements == b.elements;
}

bool operator==(const OscPacket& a, const OscPacket& b) { return a.content == b.content; }

std::ostream& operator<<(std::ostream& out, const OscMessage& message) {
  out << message.address << " ," << message.typeTags();
  for (const OscArgument& argument : message.arguments) {
    out << ' ';
    std::visit(ArgumentText{out}, argument);
  }
  return out;
}

std::ostream& operator<<(std::ostream& out, const OscBundle& bundle) {
  out << "#bundle " << bundle.timeTag << " [";
  // "; " goes only between elements, so an empty bundle prints as "[]".
  for (std::size_t i = 0; i < bundle.elements.size(); ++i) out << (i == 0 ? "" : "; ") << bundle.elements[i];
  return out << ']';
}

std::ostream& operator<<(std::ostream& out, const OscPacket& packet) {
  if (const OscMessage* message = packet.message()) return out << *message;
  return out << *packet.bundle();
}

std::string text(const OscPacket& packet) {
  std::ostringstream out;
  out << packet;
  return out.str();
}

}  // namespace testsupport
