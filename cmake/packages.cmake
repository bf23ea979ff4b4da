# Two packages: tolvek (the chain, tolvek-lint, tolvek-mkboard, their manuals, the docs and
# the examples), which needs no library at all, and tolvek-preview, which needs libansilove
# where it draws pictures. The docs keep README's layout, so that its links lead somewhere.
set(TOLVEK_DOC_DESTINATION ${CMAKE_INSTALL_DATADIR}/doc)
install(TARGETS tolvek tolvek-mkboard tolvek-lint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT chain)
install(TARGETS tolvek-preview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT preview)
foreach(component chain preview)
  if(component STREQUAL "chain")
    set(pages "tolvek.1;tolvek-mkboard.1;tolvek-lint.1")
    set(package tolvek)
  else()
    set(pages "tolvek-preview.1")
    set(package tolvek-preview)
  endif()
  install(CODE "set(TOLVEK_DOCS \"$<TARGET_FILE:tolvek-docs>\")
                set(TOLVEK_SOURCE \"${CMAKE_SOURCE_DIR}\")
                set(TOLVEK_BINARY \"${CMAKE_BINARY_DIR}\")
                set(TOLVEK_PAGES \"${pages}\")
                include(\"${CMAKE_SOURCE_DIR}/cmake/install_manuals.cmake\")"
          COMPONENT ${component})
  install(FILES packaging/copyright DESTINATION ${TOLVEK_DOC_DESTINATION}/${package}
          COMPONENT ${component})
endforeach()
# The changelog, compressed, in each package.
find_program(GZIP gzip)
if(GZIP)
  configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP} -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog)
  add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${TOLVEK_DOC_DESTINATION}/tolvek
          COMPONENT chain)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${TOLVEK_DOC_DESTINATION}/tolvek-preview COMPONENT preview)
endif()
# What lintian is to know: the programs linked statically are so on purpose.
foreach(package tolvek tolvek-preview)
  if(package STREQUAL "tolvek")
    set(programs tolvek tolvek-lint tolvek-mkboard)
    set(component chain)
  elseif(TOLVEK_STATIC AND NOT TOLVEK_PNG)
    set(programs tolvek-preview)
    set(component preview)
  else()
    continue()
  endif()
  set(TOLVEK_LINTIAN_OVERRIDES "")
  foreach(program IN LISTS programs)
    string(APPEND TOLVEK_LINTIAN_OVERRIDES
           "${package}: statically-linked-binary [usr/bin/${program}]\n")
  endforeach()
  configure_file(packaging/lintian-overrides.in ${CMAKE_BINARY_DIR}/lintian/${package}
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/lintian/${package}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endforeach()
install(FILES examples/board/board.txt examples/board/WELCOME.INP examples/board/STATS.INP
              examples/board/COLOUR.INP
        DESTINATION ${TOLVEK_DOC_DESTINATION}/tolvek/examples COMPONENT chain)
install(FILES README.md DESTINATION ${TOLVEK_DOC_DESTINATION}/tolvek COMPONENT chain)
install(FILES docs/MACROS.md docs/ARCHITECTURE.md docs/COLOUR.png
        DESTINATION ${TOLVEK_DOC_DESTINATION}/tolvek/docs COMPONENT chain)

set(CPACK_PACKAGE_NAME tolvek)
set(CPACK_PACKAGE_VENDOR "the tolvek team")
set(CPACK_PACKAGE_CONTACT "the tolvek team <tolvek@example.org>")
# CPack puts the package's summary before a component's description unless the summary is
# its own default: each package's description below begins with a synopsis of its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL chain preview)
set(CPACK_DEBIAN_CHAIN_PACKAGE_NAME tolvek)
set(CPACK_DEBIAN_PREVIEW_PACKAGE_NAME tolvek-preview)
# Each package's synopsis, then its long description.
set(CPACK_DEBIAN_CHAIN_DESCRIPTION "${PROJECT_DESCRIPTION}
tolvek runs as a chain of a WWIV bulletin board. It reads the
board's hand-off file, CONFIG.DAT (or config.json), STATUS.DAT and the
caller's record of USER.LST, and expands the 101 percent macros (%NAME%,
%SL%, %TIME%, %C_FREE_MB% ...) of text templates into output files.
tolvek-lint finds what will not show as written, and tolvek-mkboard writes
a board from a readable description. The programs need no library.")
set(CPACK_DEBIAN_PREVIEW_DESCRIPTION "Shows a WWIV screen template as the caller would see it
tolvek-preview expands a template with the engine of tolvek, the chain
program of the tolvek package, and writes the screen as the caller's
terminal shows it, colour codes in the caller's colours; where it is built
with libansilove it also draws the screen as a PNG picture.")
# The chain's package holds no library-linked program; it suggests the preview, so that apt
# does not pull the picture's libraries in by default. The preview came in the tolvek
# package up to 1.2.
set(CPACK_DEBIAN_CHAIN_PACKAGE_SUGGESTS tolvek-preview)
set(CPACK_DEBIAN_PREVIEW_PACKAGE_REPLACES "tolvek (<< 1.3.0)")
set(CPACK_DEBIAN_PREVIEW_PACKAGE_BREAKS "tolvek (<< 1.3.0)")
set(CPACK_DEBIAN_PREVIEW_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_CHAIN_PACKAGE_SHLIBDEPS OFF)
if(NOT TOLVEK_STATIC)
  set(CPACK_DEBIAN_CHAIN_PACKAGE_SHLIBDEPS ON)
endif()
if(NOT TOLVEK_STATIC OR TOLVEK_PNG)
  set(CPACK_DEBIAN_PREVIEW_PACKAGE_SHLIBDEPS ON)  # the C runtime, libansilove
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
