# Plug-ins the plug-in tests load or discover.
#
# lumivra_test_filter: a native filter plug-in (shared library for this architecture).
# With mingw-w64 present: the same Windows module with two PIPL resources built as a 32-bit
# and a 64-bit .8bf, and a 32-bit Windows compile of the host sources, which checks the
# 32-bit layout of the plug-in records (their offsets are static assertions).
set(PLUGIN_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data/plugins)
add_library(lumivra_test_filter MODULE ${PLUGIN_DATA}/TestFilterPlugin.cpp)
target_include_directories(lumivra_test_filter PRIVATE ${CMAKE_SOURCE_DIR}/src ${PLUGIN_DATA})
set_target_properties(lumivra_test_filter PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
add_dependencies(core_tests lumivra_test_filter)
target_include_directories(core_tests PRIVATE ${PLUGIN_DATA})
target_compile_definitions(core_tests PRIVATE LUMIVRA_TEST_PLUGIN="$<TARGET_FILE:lumivra_test_filter>")

set(MINGW_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/mingw_plugins)
set(MINGW_OUTPUTS)
foreach(arch i686 x86_64)
  find_program(MINGW_${arch}_CC ${arch}-w64-mingw32-gcc)
  find_program(MINGW_${arch}_RC ${arch}-w64-mingw32-windres)
  if(MINGW_${arch}_CC AND MINGW_${arch}_RC)
    set(out "${MINGW_PLUGIN_DIR}/${arch}/Mingw Filter.8bf")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MINGW_PLUGIN_DIR}/${arch}
      COMMAND ${MINGW_${arch}_RC} ${PLUGIN_DATA}/MingwFilter.rc -O coff -o ${MINGW_PLUGIN_DIR}/${arch}/MingwFilter.res.o
      COMMAND ${MINGW_${arch}_CC} -shared -s -o "${out}" ${PLUGIN_DATA}/MingwFilter.c
              ${MINGW_PLUGIN_DIR}/${arch}/MingwFilter.res.o
      DEPENDS ${PLUGIN_DATA}/MingwFilter.rc ${PLUGIN_DATA}/MingwFilter.c
      COMMENT "Building the ${arch} Windows test plug-in" VERBATIM)
    list(APPEND MINGW_OUTPUTS "${out}")
  endif()
endforeach()
if(MINGW_OUTPUTS)
  add_custom_target(lumivra_mingw_plugins ALL DEPENDS ${MINGW_OUTPUTS})
  add_dependencies(core_tests lumivra_mingw_plugins)
  target_compile_definitions(core_tests PRIVATE LUMIVRA_MINGW_PLUGIN_DIR="${MINGW_PLUGIN_DIR}")
  target_compile_definitions(cli_tests PRIVATE LUMIVRA_MINGW_PLUGIN_DIR="${MINGW_PLUGIN_DIR}")
  add_dependencies(cli_tests lumivra_mingw_plugins)
endif()

find_program(MINGW_i686_CXX i686-w64-mingw32-g++)
if(MINGW_i686_CXX)
  set(win32_sources PSFilterHost.cpp WindowsPluginPlatform.cpp PluginInfo.cpp PeResources.cpp FpuControl.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/plugins_win32_check.stamp)
  set(cmds)
  set(deps)
  foreach(src ${win32_sources})
    set(path ${CMAKE_SOURCE_DIR}/src/core/plugins/${src})
    list(APPEND deps ${path})
    if(src MATCHES "\\.h$")
      list(APPEND cmds COMMAND ${MINGW_i686_CXX} -std=c++20 -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR}/src
                           -fsyntax-only -x c++ ${path})
    else()
      list(APPEND cmds COMMAND ${MINGW_i686_CXX} -std=c++20 -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR}/src
                           -fsyntax-only ${path})
    endif()
  endforeach()
  add_custom_command(OUTPUT ${stamp} ${cmds} COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${deps} COMMENT "Checking the plug-in host for 32-bit Windows (record layout)" VERBATIM)
  add_custom_target(lumivra_plugins_win32_check ALL DEPENDS ${stamp})
endif()

# The bridge tests' filters (TestFilters.cpp): a native shared library and the bridge built
# for this machine (src/bridge with the native platform) run them without Wine; with
# mingw-w64 the same filters become "Lumivra Test Filters.8bf" for i686 and x86-64, which
# the Wine tests run through the real bridges.
add_library(lumivra_test_filters MODULE ${PLUGIN_DATA}/TestFilters.cpp)
target_include_directories(lumivra_test_filters PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(lumivra_test_filters PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
if(LUMIVRA_SANITIZE)
  # A plug-in is foreign code: its faults (the null write of CrashMain) are the ones the
  # bridge must survive, not findings of the sanitizers.
  target_compile_options(lumivra_test_filters PRIVATE -fno-sanitize=all)
endif()
add_executable(lumivra_test_bridge ${CMAKE_SOURCE_DIR}/src/bridge/PosixMain.cpp
                                   ${CMAKE_SOURCE_DIR}/src/bridge/BridgeServer.cpp)
target_link_libraries(lumivra_test_bridge PRIVATE lumivra_core)
add_dependencies(core_tests lumivra_test_filters lumivra_test_bridge)
target_compile_definitions(core_tests PRIVATE LUMIVRA_TEST_FILTERS="$<TARGET_FILE:lumivra_test_filters>"
                                              LUMIVRA_TEST_BRIDGE="$<TARGET_FILE:lumivra_test_bridge>")

set(TEST_FILTER_DIR ${CMAKE_CURRENT_BINARY_DIR}/test_filters)
set(TEST_FILTER_OUTPUTS)
foreach(arch i686 x86_64)
  find_program(MINGW_${arch}_CXX ${arch}-w64-mingw32-g++)
  if(MINGW_${arch}_CXX AND MINGW_${arch}_RC AND NOT LUMIVRA_SANITIZE)
    set(out "${TEST_FILTER_DIR}/${arch}/Lumivra Test Filters.8bf")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TEST_FILTER_DIR}/${arch}
      COMMAND ${MINGW_${arch}_RC} ${PLUGIN_DATA}/TestFilters.rc -O coff -o ${TEST_FILTER_DIR}/${arch}/TestFilters.res.o
      COMMAND ${MINGW_${arch}_CXX} -std=c++20 -O2 -shared -static -s -I${CMAKE_SOURCE_DIR}/src -o "${out}"
              ${PLUGIN_DATA}/TestFilters.cpp ${TEST_FILTER_DIR}/${arch}/TestFilters.res.o
      DEPENDS ${PLUGIN_DATA}/TestFilters.rc ${PLUGIN_DATA}/TestFilters.cpp ${CMAKE_SOURCE_DIR}/src/core/plugins/FilterRecord.h
      COMMENT "Building the ${arch} test filters" VERBATIM)
    list(APPEND TEST_FILTER_OUTPUTS "${out}")
  endif()
endforeach()
if(TEST_FILTER_OUTPUTS)
  add_custom_target(lumivra_windows_test_filters ALL DEPENDS ${TEST_FILTER_OUTPUTS})
endif()
