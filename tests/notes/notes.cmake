# The notes readers, without any widget: they link the notes layer only.
mb_add_test(test_rtfreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rtfreader.cpp ${CMAKE_CURRENT_LIST_DIR}/rtfsamples.h
            LIBRARIES mb_notes)
mb_add_test(test_wrireader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wrireader.cpp ${CMAKE_CURRENT_LIST_DIR}/wrisamples.h
            LIBRARIES mb_notes)
mb_add_test(test_notesfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_notesfile.cpp LIBRARIES mb_notes)
