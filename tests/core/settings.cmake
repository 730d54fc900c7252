mb_add_test(test_inifile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_inifile.cpp)
target_link_libraries(test_inifile PRIVATE mb_testsupport)
mb_add_test(test_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings.cpp)
target_link_libraries(test_settings PRIVATE mb_testsupport)
