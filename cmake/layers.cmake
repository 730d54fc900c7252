# One static library per layer, with the edges between layers spelt out, and a build that
# fails when an include (or a symbol) runs upward.
#
#   mb_layer(<name> FOLDER <folder> [LAYERS <layer>...] [LIBRARIES <target>...]
#            [EXCLUDE <file>...] [CHECK_ONLY] [NO_LINK_CHECK])
#   mb_finish_layers()
#
# A layer owns every source file under ${MB_LAYER_ROOT}/<folder> (the source root, src/
# unless set otherwise) that no deeper layer's folder holds: files added to a folder are
# picked up at the next configure. Its library is mb_<name>, linked PUBLIC to the layers
# it names in LAYERS (the layers directly below it) and to the LIBRARIES from outside.
# EXCLUDE leaves files (relative to the folder) out of the library, for an executable's
# main(); they are still checked. CHECK_ONLY records a layer whose library is made
# elsewhere (the command line's), for the include check only. NO_LINK_CHECK spares the
# top layer the link check below: nothing lies above it but its program's main().
#
# mb_finish_layers() makes the libraries and two checks that every build runs:
# - mb_layer_check (cmake/checklayers.cmake) reads the #include lines of every file under
#   the source root and fails when one names a file of a layer that is neither the
#   file's own nor below it, or when a file lies in no layer's folder. Every layer's
#   library waits for it, so nothing compiles past an upward include.
# - with MB_CHECK_LAYER_LINKS (on in builds with tests, unless sanitizers are: their
#   runtimes leave symbols to the program), mb_linkcheck_<name> links each
#   layer whole into a shared object against only the layers below it, with
#   --no-undefined: a symbol used from above (declared by hand, without an include) fails
#   the link. These objects go into <build>/layercheck and are never installed.
include_guard(GLOBAL)

set(MB_LAYERS_SCRIPT_DIR ${CMAKE_CURRENT_LIST_DIR})
if(NOT DEFINED MB_LAYER_ROOT)
  set(MB_LAYER_ROOT ${CMAKE_SOURCE_DIR}/src)
endif()
set(mb_check_links_default ${MB_BUILD_TESTS})
if(MB_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(mb_check_links_default OFF)
endif()
option(MB_CHECK_LAYER_LINKS "Link every layer on its own with --no-undefined against the layers below it"
       ${mb_check_links_default})
set_property(GLOBAL PROPERTY MB_LAYERS "")

function(mb_layer name)
  cmake_parse_arguments(L "CHECK_ONLY;NO_LINK_CHECK" "FOLDER" "LAYERS;LIBRARIES;EXCLUDE" ${ARGN})
  if(NOT L_FOLDER)
    message(FATAL_ERROR "mb_layer(${name}): FOLDER is missing")
  endif()
  get_property(known GLOBAL PROPERTY MB_LAYERS)
  foreach(below ${L_LAYERS})
    if(NOT below IN_LIST known)
      message(FATAL_ERROR "mb_layer(${name}): ${below} is not declared before it (layers are declared bottom up)")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MB_LAYERS ${name})
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_FOLDER ${L_FOLDER})
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_LAYERS ${L_LAYERS})
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_LIBRARIES ${L_LIBRARIES})
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_EXCLUDE ${L_EXCLUDE})
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_CHECK_ONLY ${L_CHECK_ONLY})
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_NO_LINK_CHECK ${L_NO_LINK_CHECK})
  # Every layer it may include: itself, then everything below it.
  set(reach ${name})
  foreach(below ${L_LAYERS})
    get_property(below_reach GLOBAL PROPERTY MB_LAYER_${below}_REACH)
    list(APPEND reach ${below_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY MB_LAYER_${name}_REACH ${reach})
endfunction()

# The layers name may include (itself and everything below it), in ${out}.
function(mb_layer_reach name out)
  get_property(reach GLOBAL PROPERTY MB_LAYER_${name}_REACH)
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

function(mb_finish_layers)
  get_property(layers GLOBAL PROPERTY MB_LAYERS)
  set(root ${MB_LAYER_ROOT})
  set(folders "")
  foreach(name ${layers})
    get_property(folder GLOBAL PROPERTY MB_LAYER_${name}_FOLDER)
    list(APPEND folders ${folder})
  endforeach()

  set(table "")
  set(check_stamp ${CMAKE_BINARY_DIR}/layercheck/includes.checked)
  foreach(name ${layers})
    get_property(folder GLOBAL PROPERTY MB_LAYER_${name}_FOLDER)
    get_property(below GLOBAL PROPERTY MB_LAYER_${name}_LAYERS)
    get_property(libraries GLOBAL PROPERTY MB_LAYER_${name}_LIBRARIES)
    get_property(exclude GLOBAL PROPERTY MB_LAYER_${name}_EXCLUDE)
    get_property(check_only GLOBAL PROPERTY MB_LAYER_${name}_CHECK_ONLY)
    get_property(no_link_check GLOBAL PROPERTY MB_LAYER_${name}_NO_LINK_CHECK)
    get_property(reach GLOBAL PROPERTY MB_LAYER_${name}_REACH)
    string(REPLACE ";" "," reach_text "${reach}")
    string(APPEND table "${name}|${folder}|${reach_text}\n")
    if(check_only)
      continue()
    endif()

    # The files of the folder, less those of deeper layers' folders and the excluded.
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/${folder}/*.cpp ${root}/${folder}/*.h
         ${root}/${folder}/*.c)
    foreach(other ${folders})
      string(FIND "${other}" "${folder}/" at)
      if(at EQUAL 0)
        list(FILTER sources EXCLUDE REGEX "^${root}/${other}/")
      endif()
    endforeach()
    foreach(file ${exclude})
      list(REMOVE_ITEM sources ${root}/${folder}/${file})
    endforeach()
    if(NOT sources)
      message(FATAL_ERROR "mb_layer(${name}): ${root}/${folder} holds no source file")
    endif()

    add_library(mb_${name} STATIC ${sources})
    target_include_directories(mb_${name} PUBLIC ${root})
    foreach(b ${below})
      target_link_libraries(mb_${name} PUBLIC mb_${b})
    endforeach()
    if(libraries)
      target_link_libraries(mb_${name} PUBLIC ${libraries})
    endif()
    add_dependencies(mb_${name} mb_layer_check)

    if(MB_CHECK_LAYER_LINKS AND NOT no_link_check)
      add_library(mb_linkcheck_${name} SHARED ${CMAKE_BINARY_DIR}/layercheck/empty.cpp)
      target_link_libraries(mb_linkcheck_${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,mb_${name}>")
      target_link_options(mb_linkcheck_${name} PRIVATE LINKER:--no-undefined)
      set_target_properties(mb_linkcheck_${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck)
    endif()
  endforeach()

  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layercheck/layers.txt CONTENT "${table}")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layercheck/empty.cpp
       CONTENT "// A layer linked whole into a shared object, to find symbols it takes from above.\n")
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${root}/*.h ${root}/*.hpp ${root}/*.cpp ${root}/*.c
       ${root}/*.inl)
  add_custom_command(
    OUTPUT ${check_stamp}
    COMMAND ${CMAKE_COMMAND} -DMB_LAYER_TABLE=${CMAKE_BINARY_DIR}/layercheck/layers.txt -DMB_SOURCE_ROOT=${root}
            -DMB_STAMP=${check_stamp} -P ${MB_LAYERS_SCRIPT_DIR}/checklayers.cmake
    DEPENDS ${all_sources} ${CMAKE_BINARY_DIR}/layercheck/layers.txt ${MB_LAYERS_SCRIPT_DIR}/checklayers.cmake
    COMMENT "Checking that every include runs downward"
    VERBATIM)
  add_custom_target(mb_layer_check ALL DEPENDS ${check_stamp})
endfunction()
