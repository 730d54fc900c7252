mb_add_test(test_missionflags SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_missionflags.cpp)
target_link_libraries(test_missionflags PRIVATE mb_testsupport)

mb_add_test(test_installplan SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installplan.cpp)
target_link_libraries(test_installplan PRIVATE mb_testsupport)

mb_add_test(test_gamelaunch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamelaunch.cpp)
target_link_libraries(test_gamelaunch PRIVATE mb_testsupport)

mb_add_test(test_gamedirguard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamedirguard.cpp)
target_link_libraries(test_gamedirguard PRIVATE mb_testsupport)
