# The main window with the mission list, the selection and installation on real folders
# (the decoder module is copied into each test's program folder).
mb_add_test(test_ui_integration SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ui_integration.cpp)
target_link_libraries(test_ui_integration PRIVATE mb_installsupport mb_audiofixtures)
add_dependencies(test_ui_integration elamp)
