mb_add_test(test_ui_mainform SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ui_mainform.cpp)
target_link_libraries(test_ui_mainform PRIVATE mb_testsupport)
