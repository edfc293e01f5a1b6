# Every dependency comes from Debian's packages (scripts/install-deps).
# OpenCV is found through the OpenCVConfig.cmake of libopencv-dev; oscpack
# ships no CMake or pkg-config files, so it is found by hand.

find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
find_package(X11 REQUIRED)
find_package(Threads REQUIRED)

find_package(OpenCV CONFIG REQUIRED COMPONENTS core imgproc objdetect videoio imgcodecs)
# The tree links OpenCV::<module>: the same targets under the usual namespace.
foreach(module core imgproc objdetect videoio imgcodecs)
  add_library(OpenCV::${module} ALIAS opencv_${module})
endforeach()

# The camera: libv4l2 converts every common camera format (libv4l-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBV4L2 REQUIRED IMPORTED_TARGET libv4l2)
# The tests work out what libv4l2 makes of an emulated camera's frame with
# its own converter.
pkg_check_modules(LIBV4LCONVERT REQUIRED IMPORTED_TARGET libv4lconvert)

find_path(OSCPACK_INCLUDE_DIR osc/OscOutboundPacketStream.h PATH_SUFFIXES oscpack REQUIRED)
find_library(OSCPACK_LIBRARY oscpack REQUIRED)
add_library(oscpack::oscpack UNKNOWN IMPORTED)
set_target_properties(oscpack::oscpack PROPERTIES
  IMPORTED_LOCATION ${OSCPACK_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${OSCPACK_INCLUDE_DIR})

find_file(FACE_CASCADE_FILE haarcascade_frontalface_default.xml
          PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades
          NO_DEFAULT_PATH REQUIRED)

if(FACETRACKER_TESTS)
  find_package(GTest REQUIRED)
endif()
if(FACETRACKER_BENCH)
  find_package(benchmark REQUIRED)
endif()
