# Runs the SQL write scan on a tree and checks its verdict: EXPECT=refused
# wants a failure whose text holds every line of EXPECT_LINES (a list) and
# exactly EXPECT_COUNT reported lines, EXPECT=accepted a success.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCORVELANE_SQL_ROOT=${FIXTURE} -P ${SCAN}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "accepted")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the scan refused a tree without writes outside core/store:\n${output}")
  endif()
elseif(EXPECT STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "the scan accepted a tree with writes outside core/store")
  endif()
  foreach(line IN LISTS EXPECT_LINES)
    string(FIND "${output}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the scan's report lacks \"${line}\":\n${output}")
    endif()
  endforeach()
  # The store, tests and benchmarks are not reported.
  string(REGEX MATCHALL "\\.cpp:[0-9]+: " reported "${output}")
  list(LENGTH reported count)
  if(NOT count EQUAL EXPECT_COUNT)
    message(FATAL_ERROR "expected ${EXPECT_COUNT} lines reported, got ${count}:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be accepted or refused")
endif()
