# The list's right-click menu with a real pointer under Xvfb and openbox (skipped where
# xvfb-run, openbox or xdotool are missing); the test runs itself again under xvfb-run.
mb_add_test(test_ui_gamemenu_x11 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ui_gamemenu_x11.cpp TIMEOUT 180)
target_link_libraries(test_ui_gamemenu_x11 PRIVATE mb_testsupport)
