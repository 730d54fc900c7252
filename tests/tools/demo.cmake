# The demo sandbox (tools/demo.sh --no-start) and its stand-in game program.
mb_add_test(test_demo_sandbox SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_demo_sandbox.cpp TIMEOUT 180)
target_link_libraries(test_demo_sandbox PRIVATE mb_testsupport)
target_compile_definitions(test_demo_sandbox PRIVATE MB_BUILD_DIR="${CMAKE_BINARY_DIR}")
# The sandbox copies these from the build.
add_dependencies(test_demo_sandbox mossbarrow elamp mb_standin)
