# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Runs doc-text on DOC. With EXPECTED: its standard output must be that file's bytes and its
# exit status 0. With REASON: it must exit 1 with that reason on standard error and print
# nothing on standard output.
execute_process(COMMAND "${DOC_TEXT}" "${DOC}" RESULT_VARIABLE status OUTPUT_FILE "${OUT}"
                ERROR_VARIABLE error)
file(READ "${OUT}" output HEX)
if(DEFINED EXPECTED)
  file(READ "${EXPECTED}" expected HEX)
  if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "doc-text ${DOC}: status ${status}, ${error}\n"
                        "output (hex) ${output}\nexpected (hex) ${expected}")
  endif()
else()
  if(NOT status EQUAL 1 OR NOT output STREQUAL "" OR NOT error MATCHES "${REASON}")
    message(FATAL_ERROR "doc-text ${DOC}: status ${status}, stderr '${error}', "
                        "stdout (hex) ${output}; expected status 1 and '${REASON}'")
  endif()
endif()
