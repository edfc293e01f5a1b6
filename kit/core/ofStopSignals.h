#pragma once

// SIGINT and SIGTERM as a request to end the program the way Escape does.
// The handler only sets a flag and puts the default actions back; the
// frame loop polls it once per pass and then tears the application down on
// its own thread. A second signal of either kind, while the first is being
// answered, ends the program at once with the system's default action.

// Installs the handlers. Safe to call more than once.
void ofWatchStopSignals();

// Whether SIGINT or SIGTERM arrived since ofWatchStopSignals.
bool ofStopRequested();
