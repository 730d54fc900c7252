# mossbarrow-cli is built on the widget-free layers: the dynamic loader gives it no Qt
# Widgets, Qt Gui or Qt Svg. The window program, read the same way, has them (so the
# check sees them where they are). The libraries named in MB_LAZY are loaded when first
# called: the dynamic loader does not give them to mossbarrow-cli at its start either.
#   cmake -DMB_CLI=<mossbarrow-cli> -DMB_PROGRAM=<mossbarrow> [-DMB_LAZY=libzip;...] -P check_cli_libraries.cmake
find_program(LDD ldd)
if(NOT LDD)
  message(FATAL_ERROR "ldd is missing")
endif()

function(libraries_of program out)
  execute_process(COMMAND ${LDD} ${program} OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ldd ${program} failed (${rc}): ${err}")
  endif()
  if(NOT text MATCHES "libQt6Core")
    message(FATAL_ERROR "ldd ${program} lists no Qt Core, so it reads nothing this check could use:\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

libraries_of(${MB_CLI} cli)
string(REGEX MATCHALL "libQt6(Widgets|Gui|Svg)[^ \t\n]*" widget_libraries "${cli}")
if(widget_libraries)
  message(FATAL_ERROR "mossbarrow-cli loads ${widget_libraries}:\n${cli}")
endif()
foreach(lib ${MB_LAZY})
  if(cli MATCHES "${lib}\\.so")
    message(FATAL_ERROR "mossbarrow-cli loads ${lib} at its start:\n${cli}")
  endif()
endforeach()
libraries_of(${MB_PROGRAM} program)
foreach(lib Widgets Gui Svg)
  if(NOT program MATCHES "libQt6${lib}")
    message(FATAL_ERROR "mossbarrow lists no libQt6${lib}: ldd's output is not what this check reads:\n${program}")
  endif()
endforeach()
message(STATUS "mossbarrow-cli loads no Qt Widgets, Gui or Svg")
