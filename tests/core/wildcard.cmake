mb_add_test(test_wildcard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wildcard.cpp)
