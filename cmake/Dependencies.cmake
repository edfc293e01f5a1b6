# Every dependency comes from Debian's packages (scripts/install-deps).
# OpenCV is found through the OpenCVConfig.cmake of libopencv-dev; oscpack
# ships no CMake or pkg-config files, so it is found by hand.

find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
find_package(X11 REQUIRED)
find_package(Threads REQUIRED)

find_package(OpenCV CONFIG REQUIRED COMPONENTS core imgproc objdetect videoio imgcodecs calib3d)
# The tree links OpenCV::<module>: the same targets under the usual namespace.
foreach(module core imgproc objdetect videoio imgcodecs calib3d)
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

# dlib (libdlib-dev): the shape predictor is templates in headers, built into
# this project's code; they call BLAS and LAPACK (as dlib/config.h sets them
# up). Linking libdlib.so would make the package depend on libdlib19.1, which
# depends on libdlib-data: the 100 MB model forced on users who never fit
# landmarks. dlib's static library is linked instead, for what the headers
# still name: in unoptimised builds, the constants of dlib's build-consistency
# check (dlib/test_for_odr_violations.h), one small object the linker takes
# from it. Nothing of dlib is loaded at run time.
find_path(DLIB_INCLUDE_DIR dlib/image_processing/shape_predictor.h REQUIRED)
find_library(DLIB_STATIC_LIBRARY NAMES libdlib.a REQUIRED)
find_library(BLAS_LIBRARY blas REQUIRED)
find_library(LAPACK_LIBRARY lapack REQUIRED)
add_library(dlib::shape_predictor INTERFACE IMPORTED)
set_target_properties(dlib::shape_predictor PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${DLIB_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES "${DLIB_STATIC_LIBRARY};${LAPACK_LIBRARY};${BLAS_LIBRARY}")

find_file(FACE_CASCADE_FILE haarcascade_frontalface_default.xml
          PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades
          NO_DEFAULT_PATH REQUIRED)

if(FACETRACKER_TESTS)
  find_package(GTest REQUIRED)
endif()
if(FACETRACKER_BENCH)
  find_package(benchmark REQUIRED)
endif()
