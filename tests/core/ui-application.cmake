# The application object's catch point, with an application object of our own.
mb_add_test(test_ui_application SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ui_application.cpp)
target_link_libraries(test_ui_application PRIVATE mb_testsupport)
# Full stacks under LeakSanitizer, so that tools/sanitize.supp can name this test alone.
set_tests_properties(test_ui_application PROPERTIES
  ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
