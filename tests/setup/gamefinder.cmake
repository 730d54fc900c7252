mb_add_test(test_gamefinder SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamefinder.cpp)
target_link_libraries(test_gamefinder PRIVATE mb_testsupport)
