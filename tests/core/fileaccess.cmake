mb_add_test(test_fileaccess SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fileaccess.cpp)
target_link_libraries(test_fileaccess PRIVATE mb_testsupport)
