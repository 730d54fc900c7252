# cmake --install: the program, its command-line companion (when built), the decoder module
# and the language file go into one program directory, because the program finds its
# files beside its own executable. A link in bin/ starts it; the desktop entry and the
# icon make it show up on Linux desktops.
#
#   <prefix>/lib/mossbarrow/   mossbarrow, mossbarrow-cli, elamp.esp, Mslanguage.dat
#   <prefix>/bin/              mossbarrow, mossbarrow-cli -> ../lib/mossbarrow/...
#   <prefix>/share/applications/mossbarrow.desktop
#   <prefix>/share/icons/hicolor/scalable/apps/mossbarrow.svg
#
# Included at the end of the top-level CMakeLists.txt, so every target exists already.
include(GNUInstallDirs)

set(MB_INSTALL_PROGRAM_DIR "lib/mossbarrow" CACHE STRING
    "Program directory of the installed program, relative to the prefix")

set(mb_installed_programs mossbarrow)
if(TARGET mossbarrow-cli)
  list(APPEND mb_installed_programs mossbarrow-cli)
endif()

install(TARGETS ${mb_installed_programs} RUNTIME DESTINATION ${MB_INSTALL_PROGRAM_DIR})
if(TARGET elamp)
  install(TARGETS elamp LIBRARY DESTINATION ${MB_INSTALL_PROGRAM_DIR})
endif()
install(FILES ${CMAKE_SOURCE_DIR}/resources/Mslanguage.dat DESTINATION ${MB_INSTALL_PROGRAM_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/resources/mossbarrow.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/mossbarrow.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The launchers: relative links when both folders lie under the prefix, so that the
# installed tree can be moved (and packaged with DESTDIR) as a whole.
foreach(program ${mb_installed_programs})
  if(IS_ABSOLUTE "${MB_INSTALL_PROGRAM_DIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(mb_link_target "${MB_INSTALL_PROGRAM_DIR}/${program}")
  else()
    file(RELATIVE_PATH mb_link_target "/prefix/${CMAKE_INSTALL_BINDIR}"
         "/prefix/${MB_INSTALL_PROGRAM_DIR}/${program}")
  endif()
  install(CODE "
    set(mb_bindir \"${CMAKE_INSTALL_BINDIR}\")
    if(NOT IS_ABSOLUTE \"\${mb_bindir}\")
      set(mb_bindir \"\${CMAKE_INSTALL_PREFIX}/\${mb_bindir}\")
    endif()
    set(mb_link \"\$ENV{DESTDIR}\${mb_bindir}/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${mb_bindir}\")
    message(STATUS \"Installing: \${mb_link} -> ${mb_link_target}\")
    file(CREATE_LINK \"${mb_link_target}\" \"\${mb_link}\" SYMBOLIC)
  ")
endforeach()
