# How worker threads ask for less of the processors.
mb_add_test(test_threadpriority SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_threadpriority.cpp LIBRARIES mb_platform)
