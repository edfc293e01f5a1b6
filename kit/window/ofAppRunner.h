#pragma once

#include <cstdint>

class ofAppBaseWindow;
class ofBaseApp;

// The program's one window and its frame loop, reached through free functions.

// Makes `window` the process's window and opens it at w x h pixels in the
// given mode (ofWindowMode). The window object must outlive the program
// (programs end through exit(), which does not unwind main). Afterwards a GL
// context is current. False when the window cannot be opened (no display).
bool ofSetupOpenGL(ofAppBaseWindow* window, int w, int h, int screenMode);

// Hands the application, allocated with new, to the frame loop, which owns it
// from now on: it calls setup once, update once, then runs frames until the
// program ends (Escape or the window closed), and then calls the exit hook and
// deletes the app. Never returns.
void ofRunApp(ofBaseApp* app);

// Frames begin no more often than once per 1000 / rate milliseconds
// (truncated: 30 gives 33 ms); 0 turns the limit off. Before a window is set
// up there is no loop to pace, and this does nothing.
void ofSetFrameRate(float targetRate);

// The drawing area's current size, pixels (0 before a window is set up).
int32_t ofGetWidth();
int32_t ofGetHeight();
// The number of completed display passes.
int32_t ofGetFrameNum();
