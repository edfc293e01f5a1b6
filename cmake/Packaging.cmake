# Installation where Debian puts things (GNUInstallDirs), and the .deb that
# `make package` builds from it (CPack). Only the two programs and their data
# and documentation are installed: tests and benchmarks stay in the build.

install(TARGETS facetracker facetracker-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The same folder that the programs fall back to (FACETRACKER_INSTALLED_DATA_DIR).
install(FILES ${FACETRACKER_DATA_DIR}/haarcascade_frontalface_default.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/facetracker/data)

# Man pages, with the version filled in, compressed as Debian ships them
# (gzip -9n: no name or time stamp in the file).
set(_man_pages)
foreach(page facetracker.1 facetracker-replay.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  set(_compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${_compressed}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${CMAKE_BINARY_DIR}/man/${page} ${_compressed}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND _man_pages ${_compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The picture the README shows, at the path the README gives.
install(FILES ${CMAKE_SOURCE_DIR}/docs/tracking.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME facetracker)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "facetracker maintainers <facetracker@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "face tracker that sends where a face is as OSC over UDP")
set(CPACK_PACKAGE_DESCRIPTION [[
Follows the widest face in a camera picture with OpenCV's Haar-cascade
detector and sends the position and size of a smoothed marker on it as Open
Sound Control messages over UDP, 30 times a second, for Pure Data, Max,
SuperCollider or a game engine to react to. facetracker-replay runs the same
tracker on a recorded video or picture.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The package's dependencies are the libraries the binaries link, as
# dpkg-shlibdeps finds them (dpkg-dev). dlib's shape predictor is built in
# from its headers (cmake/Dependencies.cmake): the binaries need BLAS and
# LAPACK, not libdlib19.1, which would pull in libdlib-data. Its 100 MB
# landmark model is for --gestures alone: recommended, not required.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdlib-data)
set(CPACK_STRIP_FILES ON)
# The programs look for their data where they were configured to be
# installed: the package installs there too.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
