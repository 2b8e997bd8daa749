# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Fails, naming them, when source files of the project lack the SPDX tags at their top (after
# the shebang line of a script) that say whose they are and that the MIT licence covers them.
# The Word documents of tests/import/corpus keep their own licences, and data files (fixtures,
# seed inputs, sessions) carry none; neither kind is looked at.
#
#   cmake -DSOURCE_DIR=<top of the source tree> -P LicenceTags.cmake
cmake_policy(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<top of the source tree> -P LicenceTags.cmake")
endif()

# Patterns name their folder from the top of the tree: relative ones would be read from
# wherever ctest runs this, where there are no sources at all.
set(patterns ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/.ci/run)
foreach(folder src tools fuzz tests cmake scripts packaging resources)
  foreach(kind *.cpp *.h *.cmake CMakeLists.txt *.sh *.py)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/${kind})
  endforeach()
endforeach()
file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${patterns})
list(FILTER sources EXCLUDE REGEX "^(tests/import/corpus|fuzz/corpus)/")
list(REMOVE_DUPLICATES sources)
list(SORT sources)

set(untagged "")
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} head LIMIT_COUNT 3)
  list(JOIN head "\n" head)
  if(NOT head MATCHES "SPDX-FileCopyrightText: [^\n]+\n[^\n]*SPDX-License-Identifier: MIT")
    string(APPEND untagged "  ${source}\n")
  endif()
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "No source file found under ${SOURCE_DIR}")
endif()
if(untagged)
  message(FATAL_ERROR "These source files lack the SPDX tags at their top (after a shebang "
                      "line), as the others have them:\n"
                      "  // SPDX-FileCopyrightText: 2026 the Orlisk developers\n"
                      "  // SPDX-License-Identifier: MIT\n"
                      "(with # for CMake, shell and Python)\n${untagged}")
endif()
message(STATUS "${count} source files carry the SPDX licence tags")
