/*
 * Points descriptor 1 at a non-blocking pipe from construction until finish(), which the
 * destructor also calls. A readEnd_ of -1 marks that the text has been collected, so any later
 * finish() returns nothing.
 */
#include "StdoutCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

StdoutCapture::StdoutCapture() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  std::fflush(stdout);
  savedStdout_ = dup(STDOUT_FILENO);
  if (savedStdout_ < 0 || dup2(ends[1], STDOUT_FILENO) < 0) std::abort();
  // Descriptor 1 is now the pipe's only write end, so the read loop in finish() meets end of file
  // as soon as descriptor 1 is restored.
  close(ends[1]);
  readEnd_ = ends[0];
}

StdoutCapture::~StdoutCapture() { finish(); }

std::string StdoutCapture::finish() {
  if (readEnd_ < 0) return "";
  std::fflush(stdout);
  dup2(savedStdout_, STDOUT_FILENO);
  close(savedStdout_);
  savedStdout_ = -1;
  // The write end is closed now: read until end of file.
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(readEnd_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(readEnd_);
  readEnd_ = -1;
  return text;
}
