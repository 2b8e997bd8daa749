# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Each library publishes its headers under an include root of its own, so that a target can
# include "folder/Header.h" only when it links the library that owns the header. A root holds
# links to the headers of one folder (not its subfolders, which are libraries of their own), or
# to the headers named with HEADERS where one folder holds several libraries. An include across
# the layers then fails to build instead of compiling by accident.
#
# A library under src/ is included by its folder there ("link/wire/Frame.h"); one elsewhere
# names the folder it comes from with FROM and is included by its root ("sim/SimStore.h" for
# FROM tools/sim).
# The roots are noted in the global property ORLISK_INCLUDE_ROOTS as "<root>:<folder>", for the
# check of include lines (IncludeRoots.cmake).
#
#   orlisk_headers(<target> <root> [FROM <folder under the top of the sources>]
#                  [HEADERS <file>...])
function(orlisk_headers target folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "FROM" "HEADERS")
  if(NOT ARG_FROM)
    set(ARG_FROM src/${folder})
  endif()
  set(source ${CMAKE_SOURCE_DIR}/${ARG_FROM})
  if(NOT ARG_HEADERS)
    file(GLOB ARG_HEADERS CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS ARG_HEADERS)
    if(NOT EXISTS ${source}/${header})
      message(FATAL_ERROR "${target}: no header ${ARG_FROM}/${header}")
    endif()
    file(CREATE_LINK ${source}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORLISK_INCLUDE_ROOTS "${folder}:${ARG_FROM}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
