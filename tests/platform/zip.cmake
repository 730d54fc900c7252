mb_add_test(test_zipcomponent SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipcomponent.cpp)
target_link_libraries(test_zipcomponent PRIVATE mb_testsupport PkgConfig::LIBZIP)
# The parts of the archive component on their own: member names, DOS times.
mb_add_test(test_zipnames SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipnames.cpp)
target_link_libraries(test_zipnames PRIVATE mb_testsupport PkgConfig::LIBZIP)
mb_add_test(test_zipdostime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipdostime.cpp)
target_link_libraries(test_zipdostime PRIVATE mb_testsupport)
