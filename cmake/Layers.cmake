# The project's libraries from the bottom up. A library may link only
# libraries listed before it, so that dependencies run one way (never back
# up, never in a circle); the configure step stops on a link that breaks
# this.
set(FACETRACKER_LAYERS
  kit_core       # log, data folder, frame limiter, stop signals, points, pictures
  kit_video      # frame sources, the camera, the grabber
  kit_videofile  # recordings as frame sources (the replay only)
  kit_window     # the GLUT window and its frame loop, drawing
  tracking       # the marker, the search policy, people: plain values
  gestures       # pose and gestures from landmarks: plain values
  osc            # OSC messages, packets, the sender, report channels
  detection      # faces and landmarks in a picture: OpenCV's cascade, dlib
  reports        # plain values in, OSC bundles out
  commandline    # the options and the console
  app            # the application object and its wiring
)

function(facetracker_check_layers)
  list(LENGTH FACETRACKER_LAYERS count)
  foreach(index RANGE 1 ${count})
    math(EXPR position "${index} - 1")
    list(GET FACETRACKER_LAYERS ${position} library)
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      list(FIND FACETRACKER_LAYERS ${link} linked)
      if(linked GREATER_EQUAL position)
        message(FATAL_ERROR "${library} links ${link}, which is not below it in cmake/Layers.cmake: "
                            "dependencies run one way")
      endif()
    endforeach()
  endforeach()
endfunction()
