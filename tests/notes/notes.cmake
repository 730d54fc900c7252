# The notes readers, without any widget: they link the notes layer only.
mb_add_test(test_rtfreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rtfreader.cpp ${CMAKE_CURRENT_LIST_DIR}/rtfsamples.h
            LIBRARIES mb_notes)
mb_add_test(test_wrireader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_wrireader.cpp ${CMAKE_CURRENT_LIST_DIR}/wrisamples.h
            LIBRARIES mb_notes)
mb_add_test(test_notesfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_notesfile.cpp LIBRARIES mb_notes)
# Code pages of readmes and titles (the titles file's rule lives in the inspection layer).
mb_add_test(test_textencoding SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_textencoding.cpp LIBRARIES mb_inspection)
target_compile_definitions(test_textencoding PRIVATE MB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
mb_add_test(test_htmlreader SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_htmlreader.cpp LIBRARIES mb_notes)
mb_add_test(test_readmeimages SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_readmeimages.cpp LIBRARIES mb_notes)
mb_add_test(test_fmini SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fmini.cpp LIBRARIES mb_notes)
