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

# A library as the layout names it: its folder (kit_core is kit/core).
function(facetracker_room library out)
  string(REPLACE "kit_" "kit/" room ${library})
  set(${out} ${room} PARENT_SCOPE)
endfunction()

# Checks the links, and writes the layout drawn from them into
# layout.txt of the build folder, top library first: each library, the
# project's libraries it links, and the others in brackets. README's Layout
# holds the same lines (a test compares them).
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

  set(layout "")
  list(REVERSE FACETRACKER_LAYERS)
  foreach(library IN LISTS FACETRACKER_LAYERS)
    get_target_property(links ${library} LINK_LIBRARIES)
    set(own "")
    set(others "")
    set(opencv "")
    foreach(link IN LISTS links)
      if(NOT link)
        continue()
      endif()
      list(FIND FACETRACKER_LAYERS ${link} index)
      if(index GREATER_EQUAL 0)
        facetracker_room(${link} room)
        list(APPEND own ${room})
      elseif(link MATCHES "^OpenCV::(.*)$")
        list(APPEND opencv ${CMAKE_MATCH_1})
      else()
        set(names "dlib::shape_predictor=dlib" "PkgConfig::LIBV4L2=libv4l2" "Threads::Threads=threads"
                  "GLUT::GLUT=freeglut" "OpenGL::GL=GL" "OpenGL::GLU=GLU" "X11::X11=X11" "oscpack::oscpack=oscpack")
        set(name ${link})
        foreach(pair IN LISTS names)
          string(REPLACE "=" ";" pair "${pair}")
          list(GET pair 0 target)
          if(link STREQUAL target)
            list(GET pair 1 name)
          endif()
        endforeach()
        list(APPEND others ${name})
      endif()
    endforeach()
    if(opencv)
      list(JOIN opencv " " modules)
      list(INSERT others 0 "OpenCV ${modules}")
    endif()
    facetracker_room(${library} room)
    list(JOIN own ", " ownText)
    list(JOIN others ", " othersText)
    if(NOT ownText)
      set(ownText "nothing of ours")
    endif()
    string(APPEND layout "${room} -> ${ownText}")
    if(othersText)
      string(APPEND layout "  (${othersText})")
    endif()
    string(APPEND layout "\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layout.txt "${layout}")
endfunction()
