#pragma once

// SIGINT and SIGTERM end the program with status 0, in one of two ways.
//
// While the program starts (loading a model, opening a recording), before
// anything is open that needs closing, a stop ends it at once: the handler
// itself ends the process, however long the load it interrupts would take.
//
// Once the frame loop runs, a stop is a request to end the program the way
// Escape does. The handler only sets a flag and puts the default actions
// back; the frame loop polls it once per pass and then tears the
// application down on its own thread. A second signal of either kind, while
// the first is being answered, ends the program at once with the system's
// default action.

// Installs the handlers that end the program at once. Safe to call more
// than once.
void ofEndAtOnceOnStopSignals();

// Installs the handlers that ask the frame loop to end it. Safe to call more
// than once.
void ofWatchStopSignals();

// Whether SIGINT or SIGTERM arrived since ofWatchStopSignals.
bool ofStopRequested();
