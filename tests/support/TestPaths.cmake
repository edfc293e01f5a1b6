# testpaths: where the tests, benchmarks and fuzzers find the build, the
# source tree's fixtures and the landmark model. Links nothing, so that any
# of them may use it. Included by tests/support and, when the tests are not
# built (a fuzz build of its own, benchmarks alone), by tests/fuzz and bench.
add_library(testpaths STATIC ${CMAKE_CURRENT_LIST_DIR}/Paths.cpp)
target_include_directories(testpaths PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The programs' own word for where Debian puts the model.
target_include_directories(testpaths PRIVATE ${CMAKE_SOURCE_DIR}/app)
target_compile_definitions(testpaths PRIVATE
  FACETRACKER_BUILD_DIR="${CMAKE_BINARY_DIR}"
  FACETRACKER_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
