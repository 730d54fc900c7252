# Whole-file writes on a real full file system (a tmpfs the test mounts when it runs as root).
mb_add_test(test_fulldisk SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_fulldisk.cpp)
target_link_libraries(test_fulldisk PRIVATE mb_testsupport)
add_dependencies(test_fulldisk mossbarrow-cli)
