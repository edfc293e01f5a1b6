# Installation where Debian puts things (GNUInstallDirs), and the two .deb
# packages that `make package` builds from it (CPack): facetracker (the camera
# program, its data and documentation) and facetracker-replay (the replay
# program, which alone needs OpenCV's video decoding), depending on it. Only
# the programs and their data and documentation are installed: tests and
# benchmarks stay in the build.

# Who answers for the packages: "Name <address>", as Debian's Maintainer field
# and changelog want it.
set(FACETRACKER_MAINTAINER "facetracker maintainers <facetracker@example.org>"
    CACHE STRING "The packages' maintainer, as \"Name <user@host.domain>\"")
if(NOT FACETRACKER_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ .]+>$")
  message(FATAL_ERROR "FACETRACKER_MAINTAINER must read \"Name <user@host.domain>\", not \"${FACETRACKER_MAINTAINER}\"")
endif()
if(FACETRACKER_MAINTAINER MATCHES "@(localhost|[^>]*\\.localdomain)>$")
  message(FATAL_ERROR "FACETRACKER_MAINTAINER: \"${FACETRACKER_MAINTAINER}\" is no address mail can reach")
endif()

# Compressed as Debian ships documentation (gzip -9n: no name or time stamp
# in the file). Adds the .gz to the list named by `list`.
function(facetracker_gzip source compressed list)
  add_custom_command(OUTPUT ${compressed}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${source} ${compressed}
    DEPENDS ${source}
    VERBATIM)
  set(${list} ${${list}} ${compressed} PARENT_SCOPE)
endfunction()

set(_compressed)
# Man pages, with the version filled in.
foreach(page facetracker.1 facetracker-replay.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  facetracker_gzip(${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}.gz _compressed)
endforeach()
# Each package's copyright file and changelog (the changelog in Debian's form).
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
facetracker_gzip(${CMAKE_BINARY_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz _compressed)
add_custom_target(man_pages ALL DEPENDS ${_compressed})

set(_doc ${CMAKE_INSTALL_DATADIR}/doc)
set(_packaged ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

# facetracker: the camera program.
install(TARGETS facetracker RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT camera)
# The same folder that the programs fall back to (../share/facetracker/data).
install(FILES ${FACETRACKER_DATA_DIR}/haarcascade_frontalface_default.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/facetracker/data COMPONENT camera)
install(FILES ${CMAKE_BINARY_DIR}/man/facetracker.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT camera)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${_packaged} DESTINATION ${_doc}/facetracker COMPONENT camera)
# The picture the README shows, at the path the README gives.
install(FILES ${CMAKE_SOURCE_DIR}/docs/tracking.png DESTINATION ${_doc}/facetracker/docs COMPONENT camera)

# facetracker-replay: the tracker on recordings, and the module that decodes
# them (the folder the replay looks in, ../lib/.../facetracker/ from its own).
install(TARGETS facetracker-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT replay)
install(TARGETS kit_videofile LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/facetracker COMPONENT replay)
install(FILES ${CMAKE_BINARY_DIR}/man/facetracker-replay.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT replay)
install(FILES ${_packaged} DESTINATION ${_doc}/facetracker-replay COMPONENT replay)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME facetracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${FACETRACKER_MAINTAINER})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL camera replay)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Each package's dependencies are the libraries its program links, as
# dpkg-shlibdeps finds them (dpkg-dev). dlib's shape predictor is built in
# from its headers (cmake/Dependencies.cmake): the programs need BLAS and
# LAPACK, not libdlib19.1, which would pull in libdlib-data. Its 100 MB
# landmark model is for --gestures alone: recommended, not required, by both.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdlib-data)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEBIAN_CAMERA_PACKAGE_NAME facetracker)
set(CPACK_COMPONENT_CAMERA_DESCRIPTION [[face tracker that sends where a face is as OSC over UDP
Follows the widest face in a camera picture with OpenCV's Haar-cascade
detector and sends the position and size of a smoothed marker on it as Open
Sound Control messages over UDP, 30 times a second, for Pure Data, Max,
SuperCollider or a game engine to react to. It reads the camera through
libv4l2, with a window or without one.]])

set(CPACK_DEBIAN_REPLAY_PACKAGE_NAME facetracker-replay)
set(CPACK_DEBIAN_REPLAY_PACKAGE_DEPENDS "facetracker (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_REPLAY_DESCRIPTION [[face tracker on recorded video, sending OSC over UDP
Runs the tracker of the facetracker package on a recorded video or an image
sequence in place of a camera, played at 30 frames per second and looped,
and sends the same Open Sound Control report. It decodes recordings with
OpenCV's video input and output (FFmpeg, GStreamer).]])
include(CPack)
