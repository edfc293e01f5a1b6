/* Preloaded into a GL program, counts its buffer swaps (one per drawn frame)
 * into the file named by SWAP_COUNTER_FILE, so that a script can read the
 * frame rate of an unmodified program from outside. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned long swaps;
static int countFile = -1;

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  static void (*real)(Display*, GLXDrawable);
  if (!real) {
    real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    const char* path = getenv("SWAP_COUNTER_FILE");
    if (path) countFile = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  real(display, drawable);
  ++swaps;
  if (countFile >= 0) {
    char text[24];
    const int n = snprintf(text, sizeof text, "%20lu\n", swaps);
    pwrite(countFile, text, (size_t)n, 0);
  }
}
