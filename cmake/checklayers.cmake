# Checks that every include of the source tree runs downward: a file may include only
# files of its own layer and of the layers below it. Run as a script:
#
#   cmake -DMB_LAYER_TABLE=<table> -DMB_SOURCE_ROOT=<src> [-DMB_STAMP=<file>] -P checklayers.cmake
#
# The table (written by mb_finish_layers() in layers.cmake) has one line per layer:
#   <layer>|<folder under the source root>|<every layer it may include, itself first>
# A file belongs to the layer with the longest folder that holds it. An include names a
# file of the tree when it resolves beside the including file or under the source root,
# or when it starts with a layer's folder (generated headers); anything else (Qt, the C
# library) is outside the check. Every finding is listed; then the script fails. Without
# findings it touches MB_STAMP.
cmake_minimum_required(VERSION 3.25)

foreach(var MB_LAYER_TABLE MB_SOURCE_ROOT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "checklayers.cmake: ${var} is not set")
  endif()
endforeach()
get_filename_component(root "${MB_SOURCE_ROOT}" REALPATH)

file(STRINGS "${MB_LAYER_TABLE}" table_lines)
set(layers "")
set(folders "")
foreach(line IN LISTS table_lines)
  string(REPLACE "|" ";" fields "${line}")
  list(LENGTH fields n)
  if(NOT n EQUAL 3)
    message(FATAL_ERROR "checklayers.cmake: bad line in ${MB_LAYER_TABLE}: ${line}")
  endif()
  list(GET fields 0 layer)
  list(GET fields 1 folder)
  list(GET fields 2 allowed)
  string(REPLACE "," ";" allowed "${allowed}")
  list(APPEND layers ${layer})
  list(APPEND folders ${folder})
  set(folder_of_${layer} "${folder}")
  set(layer_of_${folder} ${layer})
  set(allowed_of_${layer} ${allowed})
endforeach()
# Longest folders first, so that the first folder that holds a path is its layer's.
set(ordered "")
foreach(folder IN LISTS folders)
  string(LENGTH "${folder}" len)
  math(EXPR key "1000 - ${len}")
  string(LENGTH "${key}" keylen)
  list(APPEND ordered "${key}|${folder}")
endforeach()
list(SORT ordered)
set(folders_by_length "")
foreach(entry IN LISTS ordered)
  string(REGEX REPLACE "^[0-9]+\\|" "" folder "${entry}")
  list(APPEND folders_by_length "${folder}")
endforeach()

# The layer of a path relative to the source root, in ${out}; empty when none.
function(layer_of path out)
  foreach(folder IN LISTS folders_by_length)
    string(LENGTH "${folder}/" flen)
    string(SUBSTRING "${path}" 0 ${flen} head)
    if(head STREQUAL "${folder}/")
      set(${out} ${layer_of_${folder}} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/*.h" "${root}/*.hpp" "${root}/*.cpp" "${root}/*.c"
     "${root}/*.inl")
list(SORT sources)
set(findings "")
foreach(rel IN LISTS sources)
  layer_of("${rel}" owner)
  if(owner STREQUAL "")
    list(APPEND findings "${rel}: lies in no layer's folder (declare the folder as a layer)")
    continue()
  endif()
  get_filename_component(dir "${rel}" DIRECTORY)
  file(STRINGS "${root}/${rel}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" name "${inc}")
    set(target "")
    if(EXISTS "${root}/${dir}/${name}")
      get_filename_component(abs "${root}/${dir}/${name}" ABSOLUTE)
      file(RELATIVE_PATH target "${root}" "${abs}")
    elseif(EXISTS "${root}/${name}")
      get_filename_component(abs "${root}/${name}" ABSOLUTE)
      file(RELATIVE_PATH target "${root}" "${abs}")
    else()
      set(target "${name}")
    endif()
    if(target MATCHES "^\\.\\./")
      continue() # outside the source tree
    endif()
    layer_of("${target}" included)
    if(included STREQUAL "" OR included STREQUAL owner)
      continue()
    endif()
    if(NOT included IN_LIST allowed_of_${owner})
      # The line number, for the finding.
      file(READ "${root}/${rel}" content)
      string(FIND "${content}" "${inc}" at)
      string(SUBSTRING "${content}" 0 ${at} before)
      string(REGEX MATCHALL "\n" breaks "${before}")
      list(LENGTH breaks line_number)
      math(EXPR line_number "${line_number} + 1")
      string(REPLACE ";" ", " may "${allowed_of_${owner}}")
      list(APPEND findings
           "${rel}:${line_number}: ${owner} includes ${name} of ${included}; ${owner} may include only ${may}")
    endif()
  endforeach()
endforeach()

if(findings)
  list(LENGTH findings count)
  string(REPLACE ";" "\n  " text "${findings}")
  message(FATAL_ERROR "Layering: ${count} include(s) run upward or lie outside every layer:\n  ${text}\n"
                      "The layers and what each may include: cmake/layers.cmake and the README's layout.")
endif()
if(DEFINED MB_STAMP)
  file(TOUCH "${MB_STAMP}")
endif()
