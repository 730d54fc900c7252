mb_add_test(test_zipcomponent SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipcomponent.cpp)
target_link_libraries(test_zipcomponent PRIVATE mb_testsupport PkgConfig::LIBZIP)
# The parts of the archive component on their own: member names, DOS times.
mb_add_test(test_zipnames SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipnames.cpp ${CMAKE_CURRENT_LIST_DIR}/membernametable.h)
target_link_libraries(test_zipnames PRIVATE mb_testsupport PkgConfig::LIBZIP)
mb_add_test(test_zipdostime SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_zipdostime.cpp)
target_link_libraries(test_zipdostime PRIVATE mb_testsupport)
# 7z and RAR archives through the same component (libarchive), and bsdtar for a fixture.
mb_add_test(test_archiveformats SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_archiveformats.cpp
            ${CMAKE_CURRENT_LIST_DIR}/membernametable.h)
target_link_libraries(test_archiveformats PRIVATE mb_testsupport ZLIB::ZLIB)
