# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Runs the include check over a fixture tree and passes when it names exactly the lines marked
# "refused" there (file:line), failing when there are any, and passes the tree when none are.
#
#   cmake -DFIXTURE=<fixture tree> -DCHECK=<IncludeRoots.cmake> -P CheckFixture.cmake
cmake_policy(VERSION 3.25)
set(roots "lib:src/lib,lib/sub:src/lib/sub,sim:tools/sim,tests/app:tests/app")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${FIXTURE} ${FIXTURE}/*)
list(SORT files)
set(marked "")
foreach(file IN LISTS files)
  file(STRINGS ${FIXTURE}/${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "(//|#) refused$")
      list(APPEND marked "${file}:${number}")
    endif()
  endforeach()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURE} -DROOTS=${roots} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCHALL "\n +[^ \n:]+:[0-9]+:" named "${output}")
list(TRANSFORM named REPLACE "^\n +(.*):$" "\\1")

if(marked AND status EQUAL 0)
  message(FATAL_ERROR "The check passed ${FIXTURE}, which has refused lines:\n${output}")
elseif(NOT marked AND NOT status EQUAL 0)
  message(FATAL_ERROR "The check failed ${FIXTURE}, which has no refused lines:\n${output}")
elseif(NOT named STREQUAL marked)
  list(JOIN marked "\n  " marked)
  message(FATAL_ERROR "The check named other lines than those marked refused; marked:\n"
                      "  ${marked}\nwhat it said:\n${output}")
endif()
message(STATUS "${output}")
