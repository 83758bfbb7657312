# The direction of the layers, checked on the sources' include lines: a file
# of one layer may include headers of its own layer and of the layers below,
# never of one above. Include paths are written from the project root
# ("core/store/X.h"), so a back-include would compile; this scan is what
# refuses it, at configure time and again at build time when a scanned file
# changes.
#
# Layers, lowest first, one folder a line. A path belongs to the longest
# layer folder that starts it, so a sub-folder listed on its own line is a
# layer of its own (`app/shell/capture` lies below `app/shell`, which uses
# its ports; `app/shell/gtk` is on top); files outside every layer folder
# (tests, bench, fuzz) are not scanned, and including them is not checked.
#
# Run as a script: cmake -DCORVELANE_SCAN_ROOT=<tree> -P CorvelaneLayers.cmake
# (cmake/CorvelaneScans.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/CorvelaneScans.cmake)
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
  app/sources/markdown
  app/sources/agent
  app/sources/calendar
  app/sources/gtk
  app/bridge
  app/sources/channels
  app/gateway-server
  app/shell/capture
  app/shell
  app/shell/shortcuts
  app/shell/menubar
  app/shell/print
  app/shell/gtk/extension
  app/shell/menubar/gtk
  app/shell/print/gtk
  app/shell/capture/gtk
  app/shell/gtk
  widget
  widget/gtk
)

# Folders apart: whatever their layers' order, a file under one of them
# includes nothing under another (the Today widget reads the snapshot file
# and knows nothing of the application, nor the application of it).
set(CORVELANE_LAYERS_APART
  app
  widget
)

# GTK and WebKit code lives only in the platform and in the gtk folders
# under app and widget: elsewhere a file may neither include these headers
# nor a header of ours that brings them in. The engine's JavaScriptCore is
# the one exception, in the one file that runs the engine script.
set(_corvelane_toolkit_include "^(gtk|gdk|gsk|webkit|webkit2|jsc|JavaScriptCore)/|^(lib)?adwaita")
set(_corvelane_toolkit_folder "^platform/|^(app|widget)/(.*/)?gtk/")
# Our WebKit layer hides GTK from its headers, but is WebKit code all the same.
set(_corvelane_toolkit_layer "^platform/webkit/")
set(_corvelane_javascriptcore_files core/engine/ScriptContext.cpp)

# The index of the layer `path` (relative to the root) belongs to, or -1.
# Remembered per folder in the caller's scope: most includes share a few.
function(_corvelane_layer_of path out)
  get_filename_component(folder "${path}" DIRECTORY)
  if(DEFINED "_corvelane_layer_of_${folder}")
    set(${out} ${_corvelane_layer_of_${folder}} PARENT_SCOPE)
    return()
  endif()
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
  set("_corvelane_layer_of_${folder}" ${best} PARENT_SCOPE)
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# The folder of CORVELANE_LAYERS_APART that `path` lies under, or "".
function(_corvelane_apart_of path out)
  set(found "")
  foreach(folder IN LISTS CORVELANE_LAYERS_APART)
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${path}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(found "${folder}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Fails with one line per back-include, include across folders apart, or
# GTK or WebKit include out of place found under `root`. `scanned_out`, when
# given, receives the files read (for a build step's dependencies).
function(corvelane_check_layer_includes root)
  set(violations "")
  set(toolkitViolations "")
  set(files "")
  foreach(layer IN LISTS CORVELANE_LAYERS)
    if(IS_DIRECTORY "${root}/${layer}")
      file(GLOB_RECURSE layerFiles "${root}/${layer}/*.h" "${root}/${layer}/*.hpp" "${root}/${layer}/*.cpp")
      list(APPEND files ${layerFiles})
    endif()
  endforeach()
  # A nested layer's files are also under its parent's folder.
  list(REMOVE_DUPLICATES files)
  list(SORT files)

  # Every file's project includes, and the files that include GTK or WebKit
  # headers themselves.
  set(relatives "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${root}" "${file}")
    list(APPEND relatives "${relative}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    set(projectIncludes "")
    set(toolkitIncludes "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        list(APPEND projectIncludes "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
        set(system "${CMAKE_MATCH_1}")
        if(system MATCHES "${_corvelane_toolkit_include}")
          list(APPEND toolkitIncludes "${system}")
        endif()
      endif()
    endforeach()
    set("_includes_${relative}" "${projectIncludes}")
    set("_toolkit_${relative}" "${toolkitIncludes}")
    if(toolkitIncludes)
      list(GET toolkitIncludes 0 first)
      set("_brings_${relative}" "<${first}>")
    elseif(relative MATCHES "${_corvelane_toolkit_layer}")
      set("_brings_${relative}" "WebKitGTK")
    endif()
  endforeach()

  # A header that includes one that brings GTK or WebKit brings them too.
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(relative IN LISTS relatives)
      if(DEFINED "_brings_${relative}")
        continue()
      endif()
      foreach(included IN LISTS "_includes_${relative}")
        if(DEFINED "_brings_${included}")
          set("_brings_${relative}" "${included}")
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()

  foreach(relative IN LISTS relatives)
    _corvelane_layer_of("${relative}" own)
    list(GET CORVELANE_LAYERS ${own} ownName)
    _corvelane_apart_of("${relative}" ownApart)
    foreach(included IN LISTS "_includes_${relative}")
      _corvelane_layer_of("${included}" target)
      if(target EQUAL -1)
        continue()
      endif()
      list(GET CORVELANE_LAYERS ${target} targetName)
      _corvelane_apart_of("${included}" targetApart)
      if(target GREATER own)
        string(APPEND violations "\n  ${relative} includes ${included} (${ownName} may not include ${targetName})")
      elseif(ownApart AND targetApart AND NOT ownApart STREQUAL targetApart)
        string(APPEND violations
          "\n  ${relative} includes ${included} (${ownApart} and ${targetApart} are apart: ${ownName} may not include ${targetName})")
      endif()
    endforeach()

    if(relative MATCHES "${_corvelane_toolkit_folder}")
      continue()
    endif()
    if(relative MATCHES "(^|/)gtk/")
      string(APPEND toolkitViolations "\n  ${relative} lies in a gtk/ folder outside app/ and widget/")
    endif()
    foreach(system IN LISTS "_toolkit_${relative}")
      list(FIND _corvelane_javascriptcore_files "${relative}" runsEngine)
      if(system MATCHES "^jsc/" AND NOT runsEngine EQUAL -1)
        continue()
      endif()
      string(APPEND toolkitViolations "\n  ${relative} includes <${system}>")
    endforeach()
    foreach(included IN LISTS "_includes_${relative}")
      if(DEFINED "_brings_${included}")
        string(APPEND toolkitViolations
          "\n  ${relative} includes ${included}, which brings in ${_brings_${included}}")
      endif()
    endforeach()
  endforeach()

  if(ARGC GREATER 1)
    set(${ARGV1} "${files}" PARENT_SCOPE)
  endif()
  set(report "")
  if(violations)
    string(APPEND report "A lower layer includes a higher one, or a folder one kept apart from it:${violations}\n")
  endif()
  if(toolkitViolations)
    string(APPEND report "GTK or WebKit code outside platform/ and the gtk/ folders:${toolkitViolations}\n")
  endif()
  if(report)
    message(FATAL_ERROR "${report}")
  endif()
endfunction()

corvelane_scan_as_script(corvelane_check_layer_includes)
