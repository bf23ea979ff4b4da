# The Windows build's archive: the four programs, stripped, with README, LICENSE, the docs README
# links, the examples, and the manuals as text (CR LF), rendered here with groff from the pages
# as this build makes them: tolvek.1's macro list comes from tolvek-docs, run under the
# emulator (Wine). `cmake --build build-windows --target package` writes
# build-windows/tolvek-VERSION-win64.zip.
install(TARGETS tolvek tolvek-mkboard tolvek-lint tolvek-preview RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)
install(FILES docs/MACROS.md docs/ARCHITECTURE.md docs/COLOUR.png DESTINATION docs)
install(FILES examples/board/board.txt examples/board/WELCOME.INP examples/board/STATS.INP
              examples/board/COLOUR.INP DESTINATION examples)
find_program(GROFF groff)
if(GROFF AND CMAKE_CROSSCOMPILING_EMULATOR)
  add_executable(tolvek-docs src/tools/docs.cc)
  target_link_libraries(tolvek-docs PRIVATE tolvek_tools tolvek_warnings)
  target_link_options(tolvek-docs PRIVATE -static)
  set(DOCDIR ".")  # the examples are beside the programs, in the unpacked folder
  set(MACROS "@MACROS@")
  configure_file(man/tolvek.1.in ${CMAKE_BINARY_DIR}/man/tolvek.1.pre @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/tolvek.1
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tolvek-docs> roff
            ${CMAKE_SOURCE_DIR}/examples/board/board.txt ${CMAKE_BINARY_DIR}/man/tolvek.1.pre
            ${CMAKE_BINARY_DIR}/man/tolvek.1
    DEPENDS tolvek-docs ${CMAKE_BINARY_DIR}/man/tolvek.1.pre
    COMMENT "Writing the manual page tolvek.1 (tolvek-docs under the emulator)")
  set(texts "")
  foreach(page tolvek tolvek-preview tolvek-lint tolvek-mkboard)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/manuals/${page}.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${GROFF} -DPAGE=${CMAKE_BINARY_DIR}/man/${page}.1
              -DTEXT=${CMAKE_BINARY_DIR}/manuals/${page}.txt
              -P ${CMAKE_SOURCE_DIR}/cmake/text_manual.cmake
      DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 ${CMAKE_SOURCE_DIR}/cmake/text_manual.cmake)
    list(APPEND texts ${CMAKE_BINARY_DIR}/manuals/${page}.txt)
  endforeach()
  add_custom_target(manuals ALL DEPENDS ${texts})
  install(FILES ${texts} DESTINATION manuals)
else()
  message(STATUS "groff or the emulator not found: the archive holds no manuals")
endif()
set(CPACK_PACKAGE_NAME tolvek)
set(CPACK_PACKAGE_VENDOR "the tolvek team")
set(CPACK_PACKAGE_FILE_NAME "tolvek-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR ZIP)
include(CPack)
