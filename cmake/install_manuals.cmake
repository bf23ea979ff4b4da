# Installs the manual pages, compressed, with the paths of the prefix installed into (which
# CPack sets to /usr): tolvek.1 written from its template and the macro table, the others as
# they stand. Run at install time with TOLVEK_DOCS, TOLVEK_SOURCE and TOLVEK_BINARY set.
find_program(GZIP gzip REQUIRED)
set(mandir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/man/man1")
set(DOCDIR "${CMAKE_INSTALL_PREFIX}/share/doc/tolvek")
set(MACROS "@MACROS@")
set(work "${TOLVEK_BINARY}/man/install")
file(MAKE_DIRECTORY "${work}" "${mandir}")
configure_file("${TOLVEK_SOURCE}/man/tolvek.1.in" "${work}/tolvek.1.pre" @ONLY)
execute_process(COMMAND "${TOLVEK_DOCS}" roff "${TOLVEK_SOURCE}/examples/board/board.txt"
                        "${work}/tolvek.1.pre" "${work}/tolvek.1" COMMAND_ERROR_IS_FATAL ANY)
foreach(page "${work}/tolvek.1" "${TOLVEK_SOURCE}/man/tolvek-mkboard.1"
             "${TOLVEK_SOURCE}/man/tolvek-preview.1" "${TOLVEK_SOURCE}/man/tolvek-lint.1")
  get_filename_component(name "${page}" NAME)
  message(STATUS "Installing: ${mandir}/${name}.gz")
  execute_process(COMMAND "${GZIP}" -9nc "${page}" OUTPUT_FILE "${mandir}/${name}.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
