mb_add_test(test_helpers SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_helpers.cpp)
target_link_libraries(test_helpers PRIVATE mb_testsupport)
