#include "runTracker.h"
#include "testApp.h"

int main() {
  runTracker(new testApp());
}
