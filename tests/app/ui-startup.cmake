# Starts the built program as real processes (first start, second instance).
mb_add_test(test_ui_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ui_startup.cpp TIMEOUT 120)
target_link_libraries(test_ui_startup PRIVATE mb_testsupport)
add_dependencies(test_ui_startup mossbarrow)

# Renders the windows to PNG files in the build folder for anyone to look at.
if(TARGET mb_screenshots)
  add_test(NAME ui_screenshots COMMAND mb_screenshots ${CMAKE_BINARY_DIR}/screenshots)
  set_tests_properties(ui_screenshots PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
endif()
