# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Fails, naming each file:line, when an include of the project does not say where its header
# lives: one that climbs or stays in a folder ("../x.h", "./x.h"), a bare name ("Frame.h"; only
# moc's output is included bare, from the target's own build folder), or a folder that no
# include root publishes or whose root has no such header. ROOTS lists the include roots the
# build makes (orlisk_headers) as "<root>:<folder>", separated by commas. A CMake file that adds
# an include folder of its own (include_directories, target_include_directories) is named too:
# the headers of a folder reach only the targets that link its library through its root.
#
# This is half of the rule; the build is the other half. As every root holds only the headers
# of one library, an include of a library that the including target does not link fails to
# compile.
#
#   cmake -DSOURCE_DIR=<top of the source tree> -DROOTS=<root>:<folder>,... -P IncludeRoots.cmake
cmake_policy(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}" OR NOT ROOTS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<top of the source tree> "
                      "-DROOTS=<root>:<folder>,... -P IncludeRoots.cmake")
endif()

# Where each root's headers come from.
string(REPLACE "," ";" ROOTS "${ROOTS}")
set(known_roots "")
foreach(entry IN LISTS ROOTS)
  if(NOT entry MATCHES "^([^:]+):(.+)$")
    message(FATAL_ERROR "ROOTS: \"${entry}\" is not <root>:<folder>")
  endif()
  list(APPEND known_roots "${CMAKE_MATCH_1}")
  list(APPEND "folders_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

set(patterns ${SOURCE_DIR}/CMakeLists.txt)
foreach(folder src tools tests fuzz)
  foreach(kind *.cpp *.h CMakeLists.txt *.cmake)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/${kind})
  endforeach()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${patterns})
# The check's own fixtures hold wrong includes on purpose.
list(FILTER sources EXCLUDE REGEX "^(tests/include_roots|tests/import/corpus|fuzz/corpus)/")
list(REMOVE_DUPLICATES sources)
list(SORT sources)

# Why the include of NAME is refused, or nothing.
function(refusal name out)
  set(why "")
  if(name MATCHES "(^|/)\\.\\.?/" OR name MATCHES "^/")
    set(why "climbs folders or names its own; write the header's root instead")
  elseif(NOT name MATCHES "/")
    if(NOT name MATCHES "\\.moc$")
      set(why "names no folder; write the header's root")
    endif()
  else()
    string(REGEX REPLACE "/[^/]*$" "" root "${name}")
    string(REGEX REPLACE "^.*/" "" header "${name}")
    if(NOT root IN_LIST known_roots)
      set(why "no include root \"${root}/\"")
    else()
      set(found FALSE)
      foreach(folder IN LISTS "folders_of_${root}")
        if(EXISTS "${SOURCE_DIR}/${folder}/${header}")
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        list(JOIN "folders_of_${root}" ", " folders)
        set(why "the root \"${root}/\" (${folders}) has no ${header}")
      endif()
    endif()
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

set(refused "")
foreach(source IN LISTS sources)
  if(source MATCHES "(^|/)(CMakeLists\\.txt|[^/]*\\.cmake)$")
    set(pattern "^[ \t]*(target_)?include_directories[ \t]*\\(")
  else()
    set(pattern "^[ \t]*#[ \t]*include[ \t]*\"")
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} hits REGEX "${pattern}")
  if(NOT hits)
    continue()
  endif()
  # The lines one by one, for their numbers; what would split or group a list is masked.
  file(READ ${SOURCE_DIR}/${source} text)
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" ":" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "${pattern}")
      continue()
    endif()
    if(source MATCHES "(^|/)(CMakeLists\\.txt|[^/]*\\.cmake)$")
      string(APPEND refused "  ${source}:${number}: adds an include folder of its own; "
                            "publish the headers with orlisk_headers\n")
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      refusal("${CMAKE_MATCH_1}" why)
      if(why)
        string(APPEND refused "  ${source}:${number}: \"${CMAKE_MATCH_1}\" ${why}\n")
      endif()
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(refused)
  message(FATAL_ERROR "These includes do not say where their header lives; a project header "
                      "is included by its root, as \"link/Organizer.h\" or \"sim/SimStore.h\":\n"
                      "${refused}")
endif()
message(STATUS "${count} files checked: each include names the root of its header")
