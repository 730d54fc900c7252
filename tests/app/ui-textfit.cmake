# Every window in every shipped language: texts fit their controls, no control covers
# another, nothing is left in English. Once more at twice the scale; the finished box and
# the language box are also clicked under Xvfb with openbox and xdotool.
mb_add_test(test_ui_textfit SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ui_textfit.cpp TIMEOUT 300)
target_link_libraries(test_ui_textfit PRIVATE mb_testsupport)
add_test(NAME test_ui_textfit_scale2 COMMAND test_ui_textfit everyWindowFits)
set_tests_properties(test_ui_textfit_scale2 PROPERTIES
  TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2;MB_PROGRAM_DIR=${MB_PROGRAM_DIR};MB_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
