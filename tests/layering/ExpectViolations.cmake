# Runs CheckLayers.cmake over a fixture tree and passes only when the check fails with exactly the
# breaks listed in the fixture's `expected` file, one a line (in any order).
# Run as: cmake -DFIXTURE=<folder holding src/ and expected> -P ExpectViolations.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${FIXTURE} -P "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "The check passed over ${FIXTURE}:\n${output}${errors}")
endif()

string(REPLACE ";" "\\;" errors "${errors}")
string(REPLACE "\n" ";" lines "${errors}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  (src/.*)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(STRINGS "${FIXTURE}/expected" expected ENCODING UTF-8)
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  list(JOIN found "\n  " found_text)
  list(JOIN expected "\n  " expected_text)
  message(FATAL_ERROR "The check over ${FIXTURE} saw\n  ${found_text}\nwhere it should see\n  ${expected_text}")
endif()
list(LENGTH found count)
message(STATUS "ExpectViolations: ${count} break(s) seen, as expected")
