mb_add_test(test_relocation SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_relocation.cpp)
target_link_libraries(test_relocation PRIVATE mb_testsupport)
