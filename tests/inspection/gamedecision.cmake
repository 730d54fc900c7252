mb_add_test(test_gamedecision SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamedecision.cpp)
