# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# A QtTest program as one ctest test per test function, as gtest_discover_tests does for
# GoogleTest: after each build the program lists its functions (-functions) and a file that
# ctest reads adds "<target>.<function>" for each, so slow functions run side by side and a
# new function needs no list of its own.
#
#   orlisk_discover_qt_tests(<target> [ENVIRONMENT var=value...] [PROPERTIES name value...])
function(orlisk_discover_qt_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "ENVIRONMENT;PROPERTIES")
  # Lists travel to the script as one argument each.
  string(REPLACE ";" "$<SEMICOLON>" environment "${ARG_ENVIRONMENT}")
  string(REPLACE ";" "$<SEMICOLON>" properties "${ARG_PROPERTIES}")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEST_TARGET=${target} -DTEST_EXECUTABLE=$<TARGET_FILE:${target}>
            "-DTEST_ENVIRONMENT=${environment}" "-DTEST_PROPERTIES=${properties}"
            -DTESTS_FILE=${tests_file} -P ${CMAKE_SOURCE_DIR}/cmake/QtTestDiscoveryRun.cmake
    BYPRODUCTS ${tests_file}
    VERBATIM)
  file(WRITE ${include_file}
       "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\n"
       "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
