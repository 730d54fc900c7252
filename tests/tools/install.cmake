# cmake --install into a scratch prefix: one program directory, launcher links, desktop
# entry and icon.
add_test(NAME install_tree
  COMMAND ${CMAKE_COMMAND} -DMB_BUILD=${CMAKE_BINARY_DIR} -DMB_PREFIX=${CMAKE_BINARY_DIR}/install-test
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_install.cmake)
set_tests_properties(install_tree PROPERTIES TIMEOUT 120)
