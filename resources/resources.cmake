# The program's own pictures, compiled into the lowest window layer, for every window.
file(GLOB mb_icon_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/*.svg)
qt_add_resources(mb_platform_ui mossbarrow_icons
  PREFIX "/"
  BASE ${CMAKE_CURRENT_SOURCE_DIR}
  FILES ${mb_icon_files})

# Windows: the version resource, made from the same values the Linux build compiles in,
# and the program icon. The program target is defined after this folder, hence deferred.
if(WIN32)
  string(REPLACE "." "," MB_FILE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/mossbarrow.rc.in ${CMAKE_BINARY_DIR}/generated/mossbarrow.rc @ONLY)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
    CALL target_sources mossbarrow PRIVATE ${CMAKE_BINARY_DIR}/generated/mossbarrow.rc)
endif()
