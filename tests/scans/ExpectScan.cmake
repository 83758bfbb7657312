# Runs one of the configure-time scans (the layer scan, the SQL write scan)
# on a tree and checks its verdict: EXPECT=refused wants a failure whose text
# holds every line of EXPECT_LINES (a list) and reports exactly EXPECT_COUNT
# lines (by default as many as EXPECT_LINES) matching REPORTED, so that no
# file in order is reported beside the faults; EXPECT=accepted a success.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCORVELANE_SCAN_ROOT=${FIXTURE} -P ${SCAN}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "accepted")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the scan refused a tree it should accept:\n${output}")
  endif()
elseif(EXPECT STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "the scan accepted a tree it should refuse")
  endif()
  foreach(line IN LISTS EXPECT_LINES)
    string(FIND "${output}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the scan's report lacks \"${line}\":\n${output}")
    endif()
  endforeach()
  string(REGEX MATCHALL "${REPORTED}" reported "${output}")
  list(LENGTH reported count)
  if(NOT DEFINED EXPECT_COUNT)
    list(LENGTH EXPECT_LINES EXPECT_COUNT)
  endif()
  if(NOT count EQUAL EXPECT_COUNT)
    message(FATAL_ERROR "expected ${EXPECT_COUNT} lines reported, got ${count}:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be accepted or refused")
endif()
