mb_add_test(test_missionflags SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_missionflags.cpp)
target_link_libraries(test_missionflags PRIVATE mb_testsupport)

mb_add_test(test_installplan SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installplan.cpp)
target_link_libraries(test_installplan PRIVATE mb_testsupport)

mb_add_test(test_gamelaunch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamelaunch.cpp)
target_link_libraries(test_gamelaunch PRIVATE mb_testsupport)

mb_add_test(test_gamedirguard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamedirguard.cpp)
target_link_libraries(test_gamedirguard PRIVATE mb_testsupport)

add_library(mb_installsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/installsupport.cpp)
target_link_libraries(mb_installsupport PUBLIC mb_testsupport mb_installation)
target_include_directories(mb_installsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})

mb_add_test(test_missioninstaller SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_missioninstaller.cpp)
target_link_libraries(test_missioninstaller PRIVATE mb_installsupport mb_audiofixtures)
add_dependencies(test_missioninstaller elamp)

mb_add_test(test_installroundtrip SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installroundtrip.cpp)
target_link_libraries(test_installroundtrip PRIVATE mb_installsupport)

add_executable(install_crash_helper ${CMAKE_CURRENT_LIST_DIR}/crashhelper.cpp)
target_link_libraries(install_crash_helper PRIVATE mb_installsupport)
set_target_properties(install_crash_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
mb_add_test(test_installcrash SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installcrash.cpp)
target_link_libraries(test_installcrash PRIVATE mb_installsupport)
add_dependencies(test_installcrash install_crash_helper)
target_compile_definitions(test_installcrash PRIVATE MB_CRASH_HELPER="$<TARGET_FILE:install_crash_helper>")

mb_add_test(test_installfaults SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_installfaults.cpp)
target_link_libraries(test_installfaults PRIVATE mb_installsupport)

# Two processes on one game folder: the lock held by a helper process of its own.
add_executable(folder_lock_helper ${CMAKE_CURRENT_LIST_DIR}/folderlockhelper.cpp)
target_link_libraries(folder_lock_helper PRIVATE mossbarrow_core)
set_target_properties(folder_lock_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
mb_add_test(test_gamefolderlock SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_gamefolderlock.cpp)
target_link_libraries(test_gamefolderlock PRIVATE mb_testsupport)
add_dependencies(test_gamefolderlock folder_lock_helper mossbarrow-cli)
target_compile_definitions(test_gamefolderlock PRIVATE MB_FOLDER_LOCK_HELPER="$<TARGET_FILE:folder_lock_helper>")

# The real Wine and a Windows program built with MinGW; skipped where either is missing.
mb_add_test(test_realwine SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_realwine.cpp TIMEOUT 400 LABELS wine)
target_link_libraries(test_realwine PRIVATE mb_testsupport)
