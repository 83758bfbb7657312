# The direction of the layers, checked on the sources' include lines: a file
# of one layer may include headers of its own layer and of the layers below,
# never of one above. Include paths are written from the project root
# ("core/store/X.h"), so a back-include would compile; this scan is what
# refuses it, at configure time and again at build time when a scanned file
# changes.
#
# Layers, lowest first. A path belongs to the longest layer folder that
# starts it; files outside every layer folder (tests, bench, fuzz) are not
# scanned, and including them is not checked.
#
# Run as a script: cmake -DCORVELANE_LAYER_ROOT=<tree> -P CorvelaneLayers.cmake
set(CORVELANE_LAYERS
  base
  platform
  core/base
  core/snapshot
  core/sync
  core/engine
  core/store
  core/services
  core/syncclient
  core/account
  core/gateway
  app
  widget)

# The index of the layer `path` (relative to the root) belongs to, or -1.
function(_corvelane_layer_of path out)
  set(best -1)
  set(bestLength 0)
  set(index 0)
  foreach(layer IN LISTS CORVELANE_LAYERS)
    string(LENGTH "${layer}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${layer}/" AND length GREATER bestLength)
      set(best ${index})
      set(bestLength ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# Fails with one line per back-include found under `root`. `scanned_out`,
# when given, receives the files read (for a build step's dependencies).
function(corvelane_check_layer_includes root)
  set(violations "")
  set(scanned "")
  foreach(layer IN LISTS CORVELANE_LAYERS)
    if(NOT IS_DIRECTORY "${root}/${layer}")
      continue()
    endif()
    file(GLOB_RECURSE files "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp")
    foreach(file IN LISTS files)
      file(RELATIVE_PATH relative "${root}" "${file}")
      _corvelane_layer_of("${relative}" own)
      list(APPEND scanned "${file}")
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        _corvelane_layer_of("${included}" target)
        if(target GREATER own)
          list(GET CORVELANE_LAYERS ${own} ownName)
          list(GET CORVELANE_LAYERS ${target} targetName)
          string(APPEND violations "\n  ${relative} includes ${included} (${ownName} may not include ${targetName})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(ARGC GREATER 1)
    set(${ARGV1} "${scanned}" PARENT_SCOPE)
  endif()
  if(violations)
    message(FATAL_ERROR "A lower layer includes a higher one:${violations}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED CORVELANE_LAYER_ROOT)
    message(FATAL_ERROR "Set CORVELANE_LAYER_ROOT to the tree to scan.")
  endif()
  corvelane_check_layer_includes("${CORVELANE_LAYER_ROOT}")
  if(DEFINED CORVELANE_LAYER_STAMP)
    file(TOUCH "${CORVELANE_LAYER_STAMP}")
  endif()
endif()
