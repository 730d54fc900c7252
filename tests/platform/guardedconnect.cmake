# The windows' handler connections: no error leaves a handler into Qt's event delivery.
mb_add_test(test_guardedconnect SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_guardedconnect.cpp)
