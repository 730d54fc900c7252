# tools/setup-deps.sh asks apt (and sudo) only for packages that are missing.
add_test(NAME setup_deps_idempotent
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scripts/check_setup_deps.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(setup_deps_idempotent PROPERTIES TIMEOUT 60)
