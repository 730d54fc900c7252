mb_add_test(test_zipcomponent SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipcomponent.cpp)
target_link_libraries(test_zipcomponent PRIVATE mb_testsupport PkgConfig::LIBZIP)
