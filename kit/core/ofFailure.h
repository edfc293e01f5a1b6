#pragma once

#include <string>
#include <utility>

// How the libraries below the programs report what went wrong: as a value
// the caller reads and decides about, never by printing or ending the
// process. Empty when nothing failed; otherwise one line, without a line
// feed, saying what failed and why, ready for the program to print.
// Exceptions are kept for broken preconditions (a caller's mistake).
class ofFailure {
 public:
  ofFailure() = default;
  explicit ofFailure(std::string why) : why_(std::move(why)) {}

  // True when something failed.
  explicit operator bool() const { return !why_.empty(); }
  const std::string& why() const { return why_; }

  bool operator==(const ofFailure& other) const { return why_ == other.why_; }
  bool operator!=(const ofFailure& other) const { return why_ != other.why_; }

 private:
  std::string why_;
};
