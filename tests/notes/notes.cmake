mb_add_test(test_rtfreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rtfreader.cpp)
