# The sample board: generated from its description, then the welcome screen expanded.
set(TOLVEK_SAMPLE_DIR ${CMAKE_BINARY_DIR}/sample-board)
add_custom_target(sample
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TOLVEK_SAMPLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVEK_SAMPLE_DIR}
  COMMAND $<TARGET_FILE:tolvek-mkboard> ${CMAKE_SOURCE_DIR}/examples/board/board.txt ${TOLVEK_SAMPLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/examples/board/WELCOME.INP ${TOLVEK_SAMPLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E chdir ${TOLVEK_SAMPLE_DIR} $<TARGET_FILE:tolvek> /I:WELCOME.INP /O:WELCOME.OUT
  COMMAND ${CMAKE_COMMAND} -E cat ${TOLVEK_SAMPLE_DIR}/WELCOME.OUT
  DEPENDS tolvek tolvek-mkboard
  USES_TERMINAL
  COMMENT "Expanding the sample board's welcome screen")
# After this first target, `cmake --install` and `man -l build/man/tolvek.1` work at once.
add_dependencies(sample manual tolvek-preview tolvek-lint)
if(TARGET changelog)
  add_dependencies(sample changelog)
endif()
