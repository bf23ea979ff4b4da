# Installs the manual pages TOLVEK_PAGES, compressed, with the paths of the prefix installed
# into (which CPack sets to /usr): tolvek.1 written from its template and the macro table, the
# others as the build made them. Run at install time with TOLVEK_DOCS, TOLVEK_SOURCE,
# TOLVEK_BINARY and TOLVEK_PAGES set.
find_program(GZIP gzip REQUIRED)
set(mandir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/man/man1")
set(work "${TOLVEK_BINARY}/man/install")
file(MAKE_DIRECTORY "${work}" "${mandir}")
foreach(name IN LISTS TOLVEK_PAGES)
  set(page "${TOLVEK_BINARY}/man/${name}")
  if(name STREQUAL "tolvek.1")
    set(DOCDIR "${CMAKE_INSTALL_PREFIX}/share/doc/tolvek")
    set(MACROS "@MACROS@")
    configure_file("${TOLVEK_SOURCE}/man/tolvek.1.in" "${work}/tolvek.1.pre" @ONLY)
    execute_process(COMMAND "${TOLVEK_DOCS}" roff "${TOLVEK_SOURCE}/examples/board/board.txt"
                            "${work}/tolvek.1.pre" "${work}/tolvek.1" COMMAND_ERROR_IS_FATAL ANY)
    set(page "${work}/tolvek.1")
  endif()
  message(STATUS "Installing: ${mandir}/${name}.gz")
  execute_process(COMMAND "${GZIP}" -9nc "${page}" OUTPUT_FILE "${mandir}/${name}.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
