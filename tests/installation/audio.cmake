# The audio plug-in player, the decoder module elamp.esp and the mp3 to wav conversion.

# Small decoder modules of our own for the player's rules: a scriptable stub, and
# modules that lack an entry point, fail to initialize, or refuse a property.
set(mb_audio_module_dir ${CMAKE_BINARY_DIR}/tests/modules)
foreach(variant stub lacksentry initfails refuses)
  add_library(tm_${variant} MODULE ${CMAKE_CURRENT_LIST_DIR}/audio_testmodule.cpp)
  target_include_directories(tm_${variant} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_LIST_DIR})
  set_target_properties(tm_${variant} PROPERTIES PREFIX "" SUFFIX ".esp" OUTPUT_NAME "tm_${variant}"
    LIBRARY_OUTPUT_DIRECTORY ${mb_audio_module_dir} CXX_VISIBILITY_PRESET hidden)
endforeach()
target_compile_definitions(tm_lacksentry PRIVATE TM_LACKS_ENTRY)
target_compile_definitions(tm_initfails PRIVATE TM_INIT_FAILS)
target_compile_definitions(tm_refuses PRIVATE TM_REFUSES)

add_library(mb_audiofixtures STATIC ${CMAKE_CURRENT_LIST_DIR}/audio_fixtures.cpp)
target_link_libraries(mb_audiofixtures PUBLIC Qt6::Core)
target_include_directories(mb_audiofixtures PUBLIC ${CMAKE_CURRENT_LIST_DIR})

foreach(t test_audio_player test_audio_convert)
  mb_add_test(${t} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${t}.cpp)
  target_link_libraries(${t} PRIVATE mb_testsupport mb_audiofixtures)
  target_compile_definitions(${t} PRIVATE MB_TEST_MODULE_DIR="${mb_audio_module_dir}")
  add_dependencies(${t} elamp tm_stub tm_lacksentry tm_initfails tm_refuses)
endforeach()
