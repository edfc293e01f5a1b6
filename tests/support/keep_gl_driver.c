/* Preloaded into the sanitized test processes and the programs they start.
 *
 * Mesa's GL driver (swrast_dri.so) keeps some allocations for good and is
 * unloaded when the process ends, before the leak check runs: its leaks then
 * show up under "<unknown module>" and cannot be told apart from ours. Loading
 * it once more with RTLD_NODELETE keeps it mapped, so that its leaks carry its
 * name and tests/lsan.supp can suppress exactly those. */
#define _GNU_SOURCE
#include <dlfcn.h>

__attribute__((constructor)) static void keepGlDriverMapped(void) {
  dlopen(GL_DRIVER_PATH, RTLD_NOW | RTLD_NODELETE);
}
