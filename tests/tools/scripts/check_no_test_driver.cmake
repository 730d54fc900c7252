# The script driver of the process tests (MOSSBARROW_TEST_SCRIPT) lives in tests/support
# and is linked into the program of builds with tests only: no layer's library holds
# it, so a build without tests (./run.sh) has none. The program of this build, made
# with tests, has it (so the check sees it where it is).
#   cmake "-DMB_ARCHIVES=<layer libraries>" -DMB_PROGRAM=<mossbarrow> -P check_no_test_driver.cmake
foreach(archive ${MB_ARCHIVES})
  file(STRINGS ${archive} hits REGEX "MOSSBARROW_TEST_SCRIPT|TestDriver")
  if(hits)
    message(FATAL_ERROR "${archive} holds the test script driver")
  endif()
endforeach()
file(STRINGS ${MB_PROGRAM} hits REGEX "MOSSBARROW_TEST_SCRIPT")
if(NOT hits)
  message(FATAL_ERROR "${MB_PROGRAM} lacks the test script driver that builds with tests link in")
endif()
list(LENGTH MB_ARCHIVES count)
message(STATUS "${count} layer libraries hold no test script driver")
