# The layers, one library each (docs/ARCHITECTURE.md), the check that every include points down
# them, and the chain program.
if(WIN32)
  set(TOLVEK_PLATFORM_SOURCES
      src/platform/win32/clock_win32.cc src/platform/win32/console_win32.cc
      src/platform/win32/disk_win32.cc src/platform/win32/files_win32.cc)
else()
  set(TOLVEK_PLATFORM_SOURCES
      src/platform/posix/clock_posix.cc src/platform/posix/console_posix.cc
      src/platform/posix/disk_posix.cc src/platform/posix/dos_names.cc
      src/platform/posix/files_posix.cc)
endif()

# One library a layer, each linking only the layers below it (docs/ARCHITECTURE.md):
# driver -> render -> expand -> host -> io -> platform -> base. The tools sit on render.
# Every include points down the layers (cmake/check_layers.cmake): checked with every build.
add_custom_target(layers ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that every include points down the layers")

add_library(tolvek_base INTERFACE)
configure_file(cmake/version.h.in ${CMAKE_BINARY_DIR}/generated/base/version.h @ONLY)
target_include_directories(tolvek_base INTERFACE src ${CMAKE_BINARY_DIR}/generated)

add_library(tolvek_platform STATIC
  src/platform/console.cc src/platform/disk.cc src/platform/files.cc src/platform/timer.cc
  ${TOLVEK_PLATFORM_SOURCES})
target_link_libraries(tolvek_platform PUBLIC tolvek_base PRIVATE tolvek_warnings)

add_library(tolvek_io STATIC src/io/dos_text.cc)
target_link_libraries(tolvek_io PUBLIC tolvek_platform PRIVATE tolvek_warnings)

# JSON for WWIV 5's config.json: nlohmann/json (Debian: nlohmann-json3-dev), header only. Only
# its own folder goes on the include path, so that a cross build sees no other header of the
# build machine.
find_path(TOLVEK_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT TOLVEK_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json is missing: install it (Debian: apt-get install nlohmann-json3-dev)")
endif()
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/json-include)
file(CREATE_LINK ${TOLVEK_JSON_DIR}/nlohmann ${CMAKE_BINARY_DIR}/json-include/nlohmann SYMBOLIC)
add_library(tolvek_json INTERFACE)
target_include_directories(tolvek_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/json-include)

add_library(tolvek_host STATIC src/host/config_json.cc src/host/handoff.cc src/host/read_data.cc
            src/host/records.cc src/host/screen_data.cc)
target_link_libraries(tolvek_host PUBLIC tolvek_io PRIVATE tolvek_json tolvek_warnings)

add_library(tolvek_expand STATIC
  src/expand/clock_macros.cc src/expand/disk_macros.cc src/expand/engine.cc
  src/expand/date_pattern.cc src/expand/formatted_token.cc src/expand/formatted_way.cc
  src/expand/value_format.cc src/expand/value_text.cc src/expand/full_rules.cc
  src/expand/macro_values.cc src/expand/macros.cc src/expand/one_pass.cc src/expand/process_file.cc
  src/expand/system_macros.cc src/expand/user_macros.cc)
target_link_libraries(tolvek_expand PUBLIC tolvek_host PRIVATE tolvek_warnings)

add_library(tolvek_render STATIC src/render/colour_codes.cc src/render/host_expression.cc
            src/render/host_language.cc)
target_link_libraries(tolvek_render PUBLIC tolvek_expand PRIVATE tolvek_warnings)

add_library(tolvek_driver STATIC src/driver/listfile.cc src/driver/options.cc src/driver/run.cc
            src/driver/textops.cc)
target_link_libraries(tolvek_driver PUBLIC tolvek_render PRIVATE tolvek_warnings)

add_executable(tolvek src/driver/tolvek.cc)
target_link_libraries(tolvek PRIVATE tolvek_driver tolvek_warnings)
# On Windows every program carries a manifest that declares it aware of long paths.
if(WIN32)
  enable_language(RC)
  set(TOLVEK_WINDOWS_RESOURCES src/platform/win32/manifest.rc)
  set_property(SOURCE src/platform/win32/manifest.rc APPEND PROPERTY OBJECT_DEPENDS
               ${CMAKE_SOURCE_DIR}/src/platform/win32/tolvek.manifest)
  target_sources(tolvek PRIVATE ${TOLVEK_WINDOWS_RESOURCES})
endif()
if(TOLVEK_STATIC)
  target_link_options(tolvek PRIVATE -static)
endif()
