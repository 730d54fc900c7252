# The layering: the real tree passes the include check; a small project of its own shows
# that an upward include, and a symbol taken from above without an include, fail its
# build; mossbarrow-cli loads no widget library (nor, at its start, the archive libraries); no layer holds the test script driver.
add_test(NAME layers_include_check
  COMMAND ${CMAKE_COMMAND} -DMB_LAYER_TABLE=${CMAKE_BINARY_DIR}/layercheck/layers.txt
          -DMB_SOURCE_ROOT=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/checklayers.cmake)
set_tests_properties(layers_include_check PROPERTIES TIMEOUT 60)

add_test(NAME layers_fail_the_build
  COMMAND ${CMAKE_COMMAND} -DMB_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DMB_WORK=${CMAKE_BINARY_DIR}/layering-fixture
          -DMB_GENERATOR=${CMAKE_GENERATOR} -DMB_CXX=${CMAKE_CXX_COMPILER}
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_layering.cmake)
set_tests_properties(layers_fail_the_build PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)

get_property(mb_cli_lazy GLOBAL PROPERTY MB_CLI_LAZY_LIBRARIES)
add_test(NAME cli_links_no_widget_library
  COMMAND ${CMAKE_COMMAND} -DMB_CLI=$<TARGET_FILE:mossbarrow-cli> -DMB_PROGRAM=$<TARGET_FILE:mossbarrow>
          "-DMB_LAZY=${mb_cli_lazy}" -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_cli_libraries.cmake)
set_tests_properties(cli_links_no_widget_library PROPERTIES TIMEOUT 60)

set(mb_layer_archives "")
get_property(mb_all_layers GLOBAL PROPERTY MB_LAYERS)
foreach(layer ${mb_all_layers})
  if(TARGET mb_${layer})
    list(APPEND mb_layer_archives $<TARGET_FILE:mb_${layer}>)
  endif()
endforeach()
add_test(NAME layers_hold_no_test_driver
  COMMAND ${CMAKE_COMMAND} "-DMB_ARCHIVES=${mb_layer_archives}" -DMB_PROGRAM=$<TARGET_FILE:mossbarrow>
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/check_no_test_driver.cmake)
set_tests_properties(layers_hold_no_test_driver PROPERTIES TIMEOUT 60)
