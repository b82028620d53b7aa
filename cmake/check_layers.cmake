# Fails when a file includes an installed header that its layer may not use, or reaches into
# another folder with a "../" include. The layers' own headers are kept apart by the include
# directories of their targets; this table does the same for include/xbnative.
# Run as: cmake -DROOT=<source dir> -P check_layers.cmake

cmake_policy(SET CMP0007 NEW)
set(all "attribute version host routines mouse_driver mouse_device port_io uart sim serial")
# folder, then the installed headers (xbnative/NAME.h) its files may include
set(layers
  "src/host:attribute version host"
  "src/device:version mouse_driver port_io"
  "src/routines:attribute version host routines mouse_driver port_io uart"
  "src/sim:version mouse_driver mouse_device port_io uart sim"
  "src/os:version mouse_driver mouse_device port_io uart sim serial"
  "src/terminal:attribute"
  "src/refhost:attribute version host"
  "include/xbnative:${all}"
  "tools:${all}"
  "bindings:${all}")

set(faults "")
foreach(entry ${layers})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 dir)
  list(LENGTH parts n)
  set(allowed "")
  if(n GREATER 1)
    list(GET parts 1 allowed)
    string(REPLACE " " ";" allowed "${allowed}")
  endif()
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c ${ROOT}/${dir}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH rel ${ROOT} ${file})
    foreach(line ${lines})
      if(line MATCHES "xbnative/([a-z_0-9]+)\\.h")
        list(FIND allowed "${CMAKE_MATCH_1}" at)
        if(at LESS 0)
          list(APPEND faults "${rel}: includes xbnative/${CMAKE_MATCH_1}.h, which its layer (${dir}) may not use")
        endif()
      elseif(line MATCHES "\"\\.\\./")
        list(APPEND faults "${rel}: reaches into another folder: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
