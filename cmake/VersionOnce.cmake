# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Fails, naming them, when a place that says the program's version says another than the
# project's, or when a source spells the version instead of taking it from the project: the
# man pages' .TH lines, the AppStream release, the package and the changelog as the build
# wrote them, the source package's changelog (debian/) and `orlisk --version`.
#
#   cmake -DSOURCE_DIR=<sources> -DBINARY_DIR=<build> -DVERSION=<project version>
#         -DORLISK=<the program> -P VersionOnce.cmake
cmake_policy(VERSION 3.25)
foreach(variable SOURCE_DIR BINARY_DIR VERSION ORLISK)
  if(NOT ${variable})
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=... "
                        "-DORLISK=... -P VersionOnce.cmake")
  endif()
endforeach()
string(REPLACE "." "\\." version_pattern "${VERSION}")
# The man pages are dated as the release: a date, never empty.
set(date_pattern "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]")
set(wrong "")

# What the build wrote: each file and the line that must hold the version.
set(packaging ${BINARY_DIR}/packaging)
foreach(check
    "orlisk.1|^\\.TH ORLISK 1 \"${date_pattern}\" \"Orlisk ${version_pattern}\" "
    "organizer-sim.1|^\\.TH ORGANIZER-SIM 1 \"${date_pattern}\" \"Orlisk ${version_pattern}\" "
    "orlisk-doc-text.1|^\\.TH ORLISK-DOC-TEXT 1 \"${date_pattern}\" \"Orlisk ${version_pattern}\" "
    "org.orlisk.Orlisk.metainfo.xml|<release version=\"${version_pattern}\" "
    "changelog|^orlisk \\(${version_pattern}\\) ")
  string(FIND "${check}" "|" bar)
  string(SUBSTRING "${check}" 0 ${bar} file)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${check}" ${bar} -1 pattern)
  if(NOT EXISTS ${packaging}/${file})
    string(APPEND wrong "  ${file}: not written\n")
    continue()
  endif()
  file(STRINGS ${packaging}/${file} lines REGEX "${pattern}")
  if(NOT lines)
    string(APPEND wrong "  ${file}: no line says ${VERSION}\n")
  endif()
endforeach()
# The source package's newest changelog entry is the project's version, and the changelog the
# build installs (packaging/changelog.in) is the same history.
file(STRINGS ${SOURCE_DIR}/debian/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^orlisk \\(${version_pattern}\\) ")
  string(APPEND wrong "  debian/changelog: ${newest}\n")
endif()
if(EXISTS ${packaging}/changelog)
  file(READ ${SOURCE_DIR}/debian/changelog debian_history)
  file(READ ${packaging}/changelog history)
  if(NOT debian_history STREQUAL history)
    string(APPEND wrong "  debian/changelog: not the history of packaging/changelog.in\n")
  endif()
endif()
file(STRINGS ${BINARY_DIR}/CPackConfig.cmake package REGEX "^set\\(CPACK_PACKAGE_VERSION \"")
if(NOT package STREQUAL "set(CPACK_PACKAGE_VERSION \"${VERSION}\")")
  string(APPEND wrong "  CPackConfig.cmake: ${package}\n")
endif()
execute_process(COMMAND ${ORLISK} --version OUTPUT_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT said STREQUAL "orlisk ${VERSION}\n")
  string(APPEND wrong "  orlisk --version: ${said}\n")
endif()

# No source says the version itself: as "Version 1.5", "Orlisk 1.5", "Orlisk (1.5)" or an
# AppStream release would.
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/packaging/*
     ${SOURCE_DIR}/resources/*.in ${SOURCE_DIR}/resources/*.desktop)
foreach(source IN LISTS sources)
  file(STRINGS ${source} spelled
       REGEX "([Vv]ersion[ =\"]+|Orlisk \\(?|orlisk \\()${version_pattern}([^0-9.]|$)")
  if(spelled)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    string(APPEND wrong "  ${name} spells the version: ${spelled}\n")
  endif()
endforeach()

if(wrong)
  message(FATAL_ERROR "Not the project's version ${VERSION}:\n${wrong}")
endif()
message(STATUS "Every place says version ${VERSION}")
