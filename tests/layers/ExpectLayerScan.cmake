# Runs the layer include scan on a fixture tree and checks its verdict:
# EXPECT=refused wants a failure whose text matches every line of
# EXPECT_LINES (a list) and reports nothing else, EXPECT=accepted a success.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCORVELANE_LAYER_ROOT=${FIXTURE} -P ${SCAN}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "accepted")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the scan refused a tree in layer order:\n${output}")
  endif()
elseif(EXPECT STREQUAL "refused")
  if(result EQUAL 0)
    message(FATAL_ERROR "the scan accepted a tree with back-includes")
  endif()
  foreach(line IN LISTS EXPECT_LINES)
    string(FIND "${output}" "${line}" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "the scan's report lacks \"${line}\":\n${output}")
    endif()
  endforeach()
  # Only the expected lines are reported, not the includes in order.
  string(REGEX MATCHALL "\n +[^ \n]+ (includes|lies in) " reported "${output}")
  list(LENGTH reported count)
  list(LENGTH EXPECT_LINES expected)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "expected ${expected} lines reported, got ${count}:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be accepted or refused")
endif()
