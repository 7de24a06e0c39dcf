# Tests that run the test filters through the real bridges under Wine, and the app's
# plug-in test. They share one Wine prefix in the build folder, made once per test run by
# the fixture wine_prefix (about 30 s) and its Wine server stopped at the end. Without Wine,
# mingw-w64 or the bridges, the Wine tests are not defined (the native bridge tests still
# run in core_tests and the app test).
set(WINE_TEST_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
find_program(WINE_PROGRAM wine)
find_program(WINESERVER_PROGRAM wineserver)
set(HAVE_WINE_TESTS OFF)
if(WINE_PROGRAM AND WINESERVER_PROGRAM AND LUMIVRA_BRIDGES AND TEST_FILTER_OUTPUTS)
  set(HAVE_WINE_TESTS ON)
endif()

if(HAVE_WINE_TESTS)
  add_test(NAME wine_prefix_setup
    COMMAND /bin/sh -c "rm -rf '${WINE_TEST_PREFIX}' '${WINE_TEST_PREFIX}.lock' && exec \"$0\" plugin-setup --timeout 120"
            $<TARGET_FILE:lumivra-cli>)
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix LABELS wine
    ENVIRONMENT "LUMIVRA_WINE_PREFIX=${WINE_TEST_PREFIX}")
  add_test(NAME wine_prefix_cleanup COMMAND /bin/sh -c "\"$0\" -k; exit 0" ${WINESERVER_PROGRAM})
  set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS wine
    ENVIRONMENT "WINEPREFIX=${WINE_TEST_PREFIX}")

  file(GLOB WINE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/wine/*.cpp)
  add_executable(wine_tests ${WINE_TEST_SOURCES})
  target_link_libraries(wine_tests PRIVATE lumivra_core GTest::gtest GTest::gtest_main)
  target_include_directories(wine_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli)
  target_compile_definitions(wine_tests PRIVATE LUMIVRA_CLI="$<TARGET_FILE:lumivra-cli>"
                                                LUMIVRA_WINE_FILTER_DIR="${TEST_FILTER_DIR}")
  add_dependencies(wine_tests lumivra-cli lumivra_bridges lumivra_windows_test_filters)
  gtest_discover_tests(wine_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS wine
    FIXTURES_REQUIRED wine_prefix ENVIRONMENT "LUMIVRA_WINE_PREFIX=${WINE_TEST_PREFIX}")
endif()

if(TARGET app_PluginMenuTest)
  add_dependencies(app_PluginMenuTest lumivra_test_filters lumivra_test_bridge)
  target_compile_definitions(app_PluginMenuTest PRIVATE LUMIVRA_TEST_FILTERS="$<TARGET_FILE:lumivra_test_filters>"
                                                       LUMIVRA_TEST_BRIDGE="$<TARGET_FILE:lumivra_test_bridge>")
  if(HAVE_WINE_TESTS)
    add_dependencies(app_PluginMenuTest lumivra_bridges lumivra_windows_test_filters)
    target_compile_definitions(app_PluginMenuTest PRIVATE LUMIVRA_WINE_FILTER_DIR="${TEST_FILTER_DIR}")
    set_tests_properties(app_PluginMenuTest PROPERTIES FIXTURES_REQUIRED wine_prefix
      ENVIRONMENT_MODIFICATION "LUMIVRA_WINE_PREFIX=set:${WINE_TEST_PREFIX}")
  endif()
endif()
