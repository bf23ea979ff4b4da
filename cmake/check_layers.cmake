# Fails when a source file includes a header of a layer above its own. The layers, lowest first:
#   base -> platform -> io -> host -> expand -> render -> driver | tools (driver and tools side
#   by side)
# A file's layer is the first folder of its path below src/. Tests (*_test.cc) may reach any
# layer and are not checked.
#   cmake -DSOURCE_DIR=src -P cmake/check_layers.cmake
set(layers base platform io host expand render driver tools)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cc ${SOURCE_DIR}/*.h)
set(violations "")
foreach(source IN LISTS sources)
  if(source MATCHES "_test\\.cc$")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" layer "${source}")
  list(FIND layers "${layer}" rank)
  if(rank EQUAL -1)
    string(APPEND violations "  ${source}: not in a layer folder\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^/\"]+)/.*" "\\1" target "${line}")
    list(FIND layers "${target}" target_rank)
    # driver and tools both stand on render: neither includes the other.
    if(target_rank GREATER rank OR (layer STREQUAL "tools" AND target STREQUAL "driver"))
      string(APPEND violations "  ${source} (${layer}) includes ${target}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "upward includes:\n${violations}")
endif()
