mb_add_test(test_rtfviewer SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rtfviewer.cpp)
mb_add_test(test_notestextdocument SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_notestextdocument.cpp)
