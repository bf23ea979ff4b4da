# The screen tools (tolvek-preview, tolvek-lint, tolvek-mkboard) and their manual pages as
# this build makes them.
# The sample board's description, built into the screen tools.
file(READ examples/board/board.txt TOLVEK_SAMPLE_BOARD)
configure_file(cmake/sample_board.h.in ${CMAKE_BINARY_DIR}/generated/tools/sample_board.h @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS examples/board/board.txt)

add_library(tolvek_tools STATIC
  src/tools/board_files.cc src/tools/board_source.cc src/tools/board_text.cc src/tools/cp437.cc
  src/tools/lint.cc src/tools/macro_reference.cc src/tools/sauce.cc src/tools/suggest.cc src/tools/terminal.cc src/tools/tool_args.cc
  src/tools/whole_file.cc)
target_link_libraries(tolvek_tools PUBLIC tolvek_render PRIVATE tolvek_warnings)

# Screens as pictures (tolvek-preview --png): libansilove (Debian: libansilove-dev), which
# comes only as a shared library, so that the preview that uses it is linked dynamically. The
# chain program never links it. Without it (and in a cross build, or with TOLVEK_PICTURE off)
# the preview has no --png, and its manual says nothing of it.
if(TOLVEK_PICTURE AND NOT CMAKE_CROSSCOMPILING)
  find_path(TOLVEK_ANSILOVE_INCLUDE ansilove.h)
  find_library(TOLVEK_ANSILOVE_LIBRARY ansilove)
endif()
if(TOLVEK_PICTURE AND TOLVEK_ANSILOVE_INCLUDE AND TOLVEK_ANSILOVE_LIBRARY)
  set(TOLVEK_PNG ON)
  add_library(tolvek_picture STATIC src/tools/screen_picture.cc)
  target_include_directories(tolvek_picture SYSTEM PRIVATE ${TOLVEK_ANSILOVE_INCLUDE})
  target_link_libraries(tolvek_picture PUBLIC tolvek_base ${TOLVEK_ANSILOVE_LIBRARY}
                        PRIVATE tolvek_warnings)
  target_compile_definitions(tolvek_picture PUBLIC TOLVEK_PNG=1)
else()
  set(TOLVEK_PNG OFF)
  if(TOLVEK_PICTURE AND NOT CMAKE_CROSSCOMPILING)
    message(STATUS "libansilove not found: tolvek-preview is built without --png "
                   "(Debian: apt-get install libansilove-dev)")
  endif()
endif()

# The manual pages of the tools as built: tolvek-preview(1) describes --png only where the
# preview draws pictures (the lines between '.\" picture' and '.\" end picture'), and the lines
# between '.\" no picture' and '.\" end picture' only where it does not.
foreach(page tolvek-mkboard.1 tolvek-preview.1 tolvek-lint.1)
  file(READ man/${page} text)
  set(built "")
  while(TRUE)
    string(REGEX MATCH "\\.\\\\\" (no )?picture\n" mark "${text}")
    if(NOT mark)
      string(APPEND built "${text}")
      break()
    endif()
    string(FIND "${text}" "${mark}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(APPEND built "${before}")
    string(LENGTH "${mark}" size)
    math(EXPR at "${at} + ${size}")
    string(SUBSTRING "${text}" ${at} -1 text)
    set(end_mark ".\\\" end picture\n")
    string(FIND "${text}" "${end_mark}" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "man/${page}: '${mark}' without '.\\\" end picture'")
    endif()
    string(SUBSTRING "${text}" 0 ${end} block)
    string(LENGTH "${end_mark}" size)
    math(EXPR end "${end} + ${size}")
    string(SUBSTRING "${text}" ${end} -1 text)
    if((mark MATCHES "no picture" AND NOT TOLVEK_PNG) OR (NOT mark MATCHES "no picture" AND TOLVEK_PNG))
      string(APPEND built "${block}")
    endif()
  endwhile()
  string(REPLACE "@TOLVEK_MANUAL_VERSION@" "${TOLVEK_MANUAL_VERSION}" built "${built}")
  file(WRITE ${CMAKE_BINARY_DIR}/man/${page} "${built}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/${page})
endforeach()

# On Windows the tools expand the wildcards in their arguments themselves, as cmd.exe does not.
if(WIN32)
  list(APPEND TOLVEK_WINDOWS_RESOURCES src/tools/windows_wildcards.cc)
endif()
foreach(tool preview lint)
  add_executable(tolvek-${tool} src/tools/${tool}_main.cc ${TOLVEK_WINDOWS_RESOURCES})
  target_link_libraries(tolvek-${tool} PRIVATE tolvek_tools tolvek_warnings)
  if(TOLVEK_STATIC AND NOT (tool STREQUAL "preview" AND TOLVEK_PNG))
    target_link_options(tolvek-${tool} PRIVATE -static)
  endif()
endforeach()
if(TOLVEK_PNG)
  target_link_libraries(tolvek-preview PRIVATE tolvek_picture)
  # Only the system's C library and libansilove beside it.
  target_link_options(tolvek-preview PRIVATE -static-libstdc++ -static-libgcc)
endif()

add_executable(tolvek-mkboard src/tools/mkboard.cc ${TOLVEK_WINDOWS_RESOURCES})
target_link_libraries(tolvek-mkboard PRIVATE tolvek_tools tolvek_warnings)
if(TOLVEK_STATIC)
  target_link_options(tolvek-mkboard PRIVATE -static)
endif()
