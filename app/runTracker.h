#pragma once

class testApp;

// Runs `app` (allocated with new; the frame loop owns it from here) in the
// frame loop its options ask for: the 640 x 480 GLUT window, or with
// options.noWindow the loop without any window or GL context. Never returns:
// the program ends with status 0 on Escape, a closed window, SIGINT or SIGTERM.
[[noreturn]] void runTracker(testApp* app);
