# What the configure-time scans (the layer scan, the SQL write scan) share.
# Each scan is a CMake file with one function, `<function>(root [files_var])`,
# that fails with a report of every fault in the tree under `root` and can
# hand back the files it read. That file runs in two ways:
#   - at configure time, where corvelane_add_scan() calls the function once and
#     adds a target that calls it again, as a script, whenever a scanned file
#     or the scan changes;
#   - as a script, `cmake -DCORVELANE_SCAN_ROOT=<tree>
#     [-DCORVELANE_SCAN_STAMP=<file>] -P <scan>`, which is what the target and
#     the scans' own tests do; the stamp is touched only when the tree passes.
include_guard(GLOBAL)

# The script mode's entry: the scan file calls this at its end.
macro(corvelane_scan_as_script function)
  if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT DEFINED CORVELANE_SCAN_ROOT)
      message(FATAL_ERROR "Set CORVELANE_SCAN_ROOT to the tree to scan.")
    endif()
    cmake_language(CALL ${function} "${CORVELANE_SCAN_ROOT}")
    if(DEFINED CORVELANE_SCAN_STAMP)
      file(TOUCH "${CORVELANE_SCAN_STAMP}")
    endif()
  endif()
endmacro()

# Scans the source tree now and adds `target`, built by default, which scans
# it again when one of the files read changes.
function(corvelane_add_scan target scan function comment)
  include(${scan})
  cmake_language(CALL ${function} ${CMAKE_SOURCE_DIR} scanned)
  set(stamp ${CMAKE_BINARY_DIR}/${target}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCORVELANE_SCAN_ROOT=${CMAKE_SOURCE_DIR} -DCORVELANE_SCAN_STAMP=${stamp} -P ${scan}
    DEPENDS ${scanned} ${scan}
    COMMENT "${comment}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
