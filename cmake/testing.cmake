# The tests, fuzz targets and benchmarks.
if(TOLVEK_TESTS OR TOLVEK_FUZZ)
  # What the tests, fuzz targets and benchmarks share: the fakes, the reference expansion and,
  # where the tests run the programs, temporary directories and the end-to-end harness.
  set(TOLVEK_TESTSUPPORT_SOURCES tests/fakes.cc tests/reference_engine.cc)
  if(NOT CMAKE_CROSSCOMPILING)
    list(APPEND TOLVEK_TESTSUPPORT_SOURCES tests/temp_dir.cc tests/e2e/harness.cc
         tests/e2e/terminal.cc)
  endif()
  add_library(tolvek_testsupport STATIC ${TOLVEK_TESTSUPPORT_SOURCES})
  target_include_directories(tolvek_testsupport PUBLIC tests)
  target_link_libraries(tolvek_testsupport PUBLIC tolvek_tools tolvek_driver PRIVATE tolvek_warnings)
  enable_testing()
  if(NOT CMAKE_CROSSCOMPILING)
    add_subdirectory(fuzz)
  endif()
endif()
if(TOLVEK_TESTS)
  add_subdirectory(tests)
  # Which way the lines of a template go, for the benchmark's report.
  add_executable(tolvek_paths bench/paths.cc)
  target_link_libraries(tolvek_paths PRIVATE tolvek_driver tolvek_warnings)
  # Micro-benchmarks of the engine, where Google Benchmark is installed.
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(benchmark QUIET)
  endif()
  if(benchmark_FOUND)
    add_executable(tolvek_bench bench/engine_bench.cc)
    target_link_libraries(tolvek_bench PRIVATE tolvek_testsupport tolvek_warnings benchmark::benchmark)
  endif()
endif()

# Outside the test presets, the programs of the tests, fuzz targets and benchmarks are built only
# when asked for by name (tests/ and fuzz/ mark theirs): `cmake --build build` and cpack build
# what is installed.
if(NOT TOLVEK_TESTS_IN_ALL)
  foreach(target tolvek_testsupport tolvek_paths tolvek_bench)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endif()
