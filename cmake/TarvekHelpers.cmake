# tarvek_add_library(NAME SOURCES ... PUBLIC ... PRIVATE ... [LIBS ...])
# One static library per subsystem folder; headers are included as "folder/File.h".
# PUBLIC: what the library's own headers include (users get it too); PRIVATE: what only its
# sources use. LIBS is the older form of PUBLIC.
function(tarvek_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${TARVEK_UNITY})
endfunction()

# tarvek_add_test(NAME SOURCES ... LIBS ... [GUI] [TIMEOUT seconds] [COST n]
#                 [SPLIT TEST_NAME=GTEST_FILTER ...])
# One test executable per topic, one ctest entry each. The executable uses the
# support library's main(), which makes the Qt application object; GUI tests get
# a QApplication on the offscreen platform.
# SPLIT runs the executable as several ctest entries, each with a GoogleTest filter, so that
# its long tests run beside the others (NAME keeps every test no filter names). COST starts a
# long entry early when ctest runs tests in parallel.
# Paths a test reads at run time (tests/support/TestPaths.h) rather than as compiled-in strings,
# so that test objects do not depend on where the checkout lies and come from the compiler cache.
set(TARVEK_TEST_PATHS
  "TARVEK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TARVEK_CLI_PATH=$<TARGET_FILE:tarvek>;TARVEK_SIM_PATH=$<TARGET_FILE:tarvek-sim>")

function(tarvek_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT;COST" "SOURCES;LIBS;SPLIT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE tarvek_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE tarvek_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvek_testsupport GTest::gtest GTest::gmock)
  if(TARGET tarvek_test_pch)
    target_precompile_headers(${name} REUSE_FROM tarvek_test_pch)
    # AUTOMOC's file is empty for most programs; it need not load the header.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(tests ${name})
  set(rest "")
  foreach(part ${ARG_SPLIT})
    string(REPLACE "=" ";" pair "${part}")
    list(GET pair 0 part_name)
    list(GET pair 1 part_filter)
    add_test(NAME ${part_name} COMMAND ${name} --gtest_color=no --gtest_filter=${part_filter})
    list(APPEND tests ${part_name})
    list(APPEND rest "${part_filter}")
  endforeach()
  if(rest)
    list(JOIN rest ":" rest)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no --gtest_filter=-${rest})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${tests} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;${TARVEK_TEST_PATHS}")
  if(ARG_COST)
    set_tests_properties(${tests} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()
