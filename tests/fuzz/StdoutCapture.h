#pragma once

#include <string>

// Collects what the process writes on standard output (file descriptor 1,
// stdio's buffer included) while it lives, through a pipe, so that a fuzz
// target can check the lines the code under test prints. Meant for a line or
// two: the pipe does not block, and text beyond its 64 KiB is dropped (which
// the check then sees as wrong output).
class StdoutCapture {
 public:
  StdoutCapture();   // flushes stdout, then points descriptor 1 at the pipe
  ~StdoutCapture();  // puts descriptor 1 back
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Puts descriptor 1 back and returns everything written since construction.
  // Only the first call collects; later calls return "".
  std::string finish();

 private:
  int savedStdout_ = -1;
  int readEnd_ = -1;
};
