mb_add_test(test_gamerecords SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamerecords.cpp)
target_link_libraries(test_gamerecords PRIVATE mb_testsupport)
