mb_add_test(test_inifile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)
target_link_libraries(test_inifile PRIVATE mb_testsupport)
