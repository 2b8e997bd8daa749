# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Run by orlisk_discover_qt_tests after a build: lists TEST_EXECUTABLE's test functions and
# writes TESTS_FILE, which adds one ctest test per function.
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${TEST_EXECUTABLE} -functions
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} -functions failed (${status}): ${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    set(function ${CMAKE_MATCH_1})
    set(name "${TEST_TARGET}.${function}")
    string(APPEND content "add_test([=[${name}]=] [=[${TEST_EXECUTABLE}]=] [=[${function}]=])\n")
    string(APPEND content "set_tests_properties([=[${name}]=] PROPERTIES ENVIRONMENT [=[${TEST_ENVIRONMENT}]=]")
    set(properties ${TEST_PROPERTIES})
    while(properties)
      list(POP_FRONT properties key value)
      string(APPEND content " ${key} [=[${value}]=]")
    endwhile()
    string(APPEND content ")\n")
  endif()
endforeach()
if(content STREQUAL "")
  message(FATAL_ERROR "${TEST_EXECUTABLE} -functions listed no test function")
endif()
file(WRITE ${TESTS_FILE} "${content}")
