mb_add_test(test_crc32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_crc32.cpp)
target_link_libraries(test_crc32 PRIVATE mb_testsupport ZLIB::ZLIB)
