mb_add_test(test_hintcontrols SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hintcontrols.cpp)
target_link_libraries(test_hintcontrols PRIVATE mb_testsupport)

# The same controls on a real X server with a window manager and real pointer moves
# (skipped, with the reason, where Xvfb, openbox or xdotool are missing).
add_executable(test_hintcontrols_x11 ${CMAKE_CURRENT_LIST_DIR}/test_hintcontrols_x11.cpp)
target_link_libraries(test_hintcontrols_x11 PRIVATE mossbarrow_gui mb_testdoubles Qt6::Test)
target_include_directories(test_hintcontrols_x11 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(test_hintcontrols_x11 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME test_hintcontrols_x11
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/run_under_x11.sh $<TARGET_FILE:test_hintcontrols_x11>)
set_tests_properties(test_hintcontrols_x11 PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
