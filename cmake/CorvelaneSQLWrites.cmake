# Every write to the database goes through the store's operations, which
# record their change; product code outside core/store only reads (through
# the store's read-only view). This scan refuses, at configure time and
# again at build time when a scanned file changes, a string literal in
# product code outside core/store that holds an SQL write
# ("insert into", "insert or <word> into", "update <table> set",
# "delete from", any case), and an include of the store's raw connection
# header there. Literals written on consecutive lines ("a" then "b" on the
# next line) are read as one, as the compiler joins them.
#
# Product code is every source under the folders below; tests, benchmarks
# and fuzz targets may write SQL and are not scanned.
#
# Run as a script: cmake -DCORVELANE_SCAN_ROOT=<tree> -P CorvelaneSQLWrites.cmake
# (cmake/CorvelaneScans.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/CorvelaneScans.cmake)
set(CORVELANE_SQL_PRODUCT_FOLDERS core app widget platform)
set(CORVELANE_SQL_STORE_FOLDER core/store)
set(CORVELANE_SQL_WRITE_PATTERN
    "insert[ \t\n]+(or[ \t\n]+[a-z0-9_]+[ \t\n]+)?into|update[ \t\n]+[a-z0-9_\"]+[ \t\n]+set|delete[ \t\n]+from")

# The literals of one group of source lines, joined, in lower case.
function(_corvelane_sql_literals text out)
  string(REGEX MATCHALL "\"([^\"]|<q>)*\"" literals "${text}")
  set(joined "")
  foreach(literal IN LISTS literals)
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" body "${literal}")
    string(APPEND joined "${body}")
  endforeach()
  string(TOLOWER "${joined}" joined)
  string(REPLACE "<q>" "\"" joined "${joined}")
  string(REPLACE "\\n" "\n" joined "${joined}")
  string(REPLACE "\\t" "\t" joined "${joined}")
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Appends to `violations_var` the report of one group of lines starting at
# line `start` of `relative` when its literals hold a write.
function(_corvelane_sql_check_group group relative start violations_var)
  if(group STREQUAL "")
    return()
  endif()
  _corvelane_sql_literals("${group}" sql)
  if(sql MATCHES "${CORVELANE_SQL_WRITE_PATTERN}")
    set(${violations_var}
        "${${violations_var}}\n  ${relative}:${start}: SQL write \"${CMAKE_MATCH_0}\" outside core/store"
        PARENT_SCOPE)
  endif()
endfunction()

# Fails with one line per offending literal or include under `root`.
# `scanned_out`, when given, receives the files read.
function(corvelane_check_sql_writes root)
  set(violations "")
  set(scanned "")
  foreach(folder IN LISTS CORVELANE_SQL_PRODUCT_FOLDERS)
    if(NOT IS_DIRECTORY "${root}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE files "${root}/${folder}/*.h" "${root}/${folder}/*.hpp" "${root}/${folder}/*.cpp"
         "${root}/${folder}/*.c")
    foreach(file IN LISTS files)
      file(RELATIVE_PATH relative "${root}" "${file}")
      string(LENGTH "${CORVELANE_SQL_STORE_FOLDER}/" storeLength)
      string(SUBSTRING "${relative}" 0 ${storeLength} head)
      if(head STREQUAL "${CORVELANE_SQL_STORE_FOLDER}/")
        continue()
      endif()
      list(APPEND scanned "${file}")
      file(READ "${file}" content)
      # Characters that CMake's lists treat specially become placeholders,
      # escaped quotes and backslashes too, so that lines split cleanly.
      string(REPLACE "\\\\" "<bs>" content "${content}")
      string(REPLACE "\\\"" "<q>" content "${content}")
      string(REPLACE ";" "<semi>" content "${content}")
      string(REPLACE "[" "<lb>" content "${content}")
      string(REPLACE "]" "<rb>" content "${content}")
      string(REPLACE "\n" ";" lines "${content}")
      set(group "")
      set(number 0)
      set(groupStart 0)
      foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"core/store/StoreConnection\\.h\"")
          string(APPEND violations "\n  ${relative}:${number}: includes the store's raw connection")
        endif()
        if(line MATCHES "^[ \t]*\"" AND NOT group STREQUAL "")
          string(APPEND group " ${line}")
        else()
          _corvelane_sql_check_group("${group}" "${relative}" ${groupStart} violations)
          set(group "${line}")
          set(groupStart ${number})
        endif()
      endforeach()
      _corvelane_sql_check_group("${group}" "${relative}" ${groupStart} violations)
    endforeach()
  endforeach()
  if(ARGC GREATER 1)
    set(${ARGV1} "${scanned}" PARENT_SCOPE)
  endif()
  if(violations)
    message(FATAL_ERROR "Writes to the database belong in core/store's operations:${violations}")
  endif()
endfunction()

corvelane_scan_as_script(corvelane_check_sql_writes)
