# mossbarrow-cli run as a process on folders the tests build.
mb_add_test(test_cli SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli.cpp ${CMAKE_CURRENT_LIST_DIR}/cli_sandbox.h)
target_link_libraries(test_cli PRIVATE mb_testsupport)
add_dependencies(test_cli mossbarrow-cli)

# Its parts without a process: arguments, progress line, messages, settings location.
mb_add_test(test_cli_parts SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cli_parts.cpp)
target_link_libraries(test_cli_parts PRIVATE mossbarrow_cli mb_testsupport)
