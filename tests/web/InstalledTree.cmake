# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Installs the build into a folder of its own (DESTDIR) and fails when any installed file
# names the build folder, or when the browser module is not beside the programs.
# cmake -DBUILD_DIR=<build folder> -DINSTALL_DIR=<scratch folder> -P InstalledTree.cmake
file(REMOVE_RECURSE "${INSTALL_DIR}")
set(ENV{DESTDIR} "${INSTALL_DIR}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
if(NOT EXISTS "${INSTALL_DIR}/usr/bin/orlisk")
  message(FATAL_ERROR "orlisk was not installed")
endif()
file(GLOB modules "${INSTALL_DIR}/usr/lib/orlisk/*")
if(modules STREQUAL "")
  message(FATAL_ERROR "the browser module is not in usr/lib/orlisk")
endif()
find_program(GREP grep REQUIRED)
execute_process(COMMAND ${GREP} -rlaF "${BUILD_DIR}" "${INSTALL_DIR}"
                OUTPUT_VARIABLE naming RESULT_VARIABLE found)
if(found EQUAL 0)
  message(FATAL_ERROR "installed files name the build folder ${BUILD_DIR}:\n${naming}")
endif()
if(NOT found EQUAL 1)
  message(FATAL_ERROR "grep failed: ${found}")
endif()
file(REMOVE_RECURSE "${INSTALL_DIR}")
