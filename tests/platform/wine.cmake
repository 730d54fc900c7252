# Wine prefixes, drive forms of paths, the games' code page and the launch command.
mb_add_test(test_wineprefix SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wineprefix.cpp)
target_link_libraries(test_wineprefix PRIVATE mb_testsupport)
