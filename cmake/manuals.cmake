# tolvek(1) with its macro reference, and the committed docs/MACROS.md and docs/COLOUR.png,
# written by the programs of the build machine.
# The macro reference of the manual page, written from the macro table.
add_executable(tolvek-docs src/tools/docs.cc)
target_link_libraries(tolvek-docs PRIVATE tolvek_tools tolvek_warnings)
set(TOLVEK_MAN_PAGE ${CMAKE_BINARY_DIR}/man/tolvek.1)
# The paths of the install prefix first (@DOCDIR@), then the macro list (@MACROS@).
set(DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
set(MACROS "@MACROS@")
configure_file(man/tolvek.1.in ${CMAKE_BINARY_DIR}/man/tolvek.1.pre @ONLY)
add_custom_command(
  OUTPUT ${TOLVEK_MAN_PAGE}
  COMMAND $<TARGET_FILE:tolvek-docs> roff ${CMAKE_SOURCE_DIR}/examples/board/board.txt
          ${CMAKE_BINARY_DIR}/man/tolvek.1.pre ${TOLVEK_MAN_PAGE}
  DEPENDS tolvek-docs ${CMAKE_BINARY_DIR}/man/tolvek.1.pre ${CMAKE_SOURCE_DIR}/examples/board/board.txt
  COMMENT "Writing the manual page tolvek.1")
add_custom_target(manual ALL DEPENDS ${TOLVEK_MAN_PAGE})
# docs/MACROS.md is committed for readers of the repository: `cmake --build build --target
# macro-reference` writes it anew.
add_custom_target(macro-reference
  COMMAND $<TARGET_FILE:tolvek-docs> markdown ${CMAKE_SOURCE_DIR}/examples/board/board.txt
          ${CMAKE_SOURCE_DIR}/docs/MACROS.md.in ${CMAKE_SOURCE_DIR}/docs/MACROS.md
  DEPENDS tolvek-docs)
# docs/COLOUR.png, the sample board's coloured screen as a picture, is committed too:
# `cmake --build build --target screen-picture` draws it anew.
set(TOLVEK_PICTURE_MOMENT "2026-12-22 14:05:09")
if(TOLVEK_PNG)
  add_custom_target(screen-picture
    COMMAND $<TARGET_FILE:tolvek-preview> --format --at "${TOLVEK_PICTURE_MOMENT}"
            --png ${CMAKE_SOURCE_DIR}/docs/COLOUR.png ${CMAKE_SOURCE_DIR}/examples/board/COLOUR.INP
    DEPENDS tolvek-preview)
endif()
