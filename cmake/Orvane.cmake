# The program's libraries, bottom to top (docs/conventions.md says why). A
# library links every library of the layers below it and nothing above, so an
# upward call fails to link and CMake refuses a dependency cycle. A new folder
# must take its place here before it builds.
#   platform   platform/<name> (outside-library wrappers), except native
#   native     platform/native (Qt beneath the window layer)
#   pwlwin     pwlwin/src
#   <folder>   app/<folder>
set(ORV_LAYERS
  platform
  core
  geometry
  coordsys
  values
  tables
  ogc
  selection
  toposession
  remotedb
  objects
  kestrel_lib
  winkinds
  kestrel
  native
  pwlwin
  draw
  raster
  dialogs
  frame
  themes
  mapwin
  maptools
  docwins
  interchange
  analysis
  commands)

# Test hooks compiled into the product (failure injection, box logs, counters)
# exist only with this option; the tests need it.
option(ORV_TEST_HOOKS "Compile the test hooks into the libraries" ON)

set_property(GLOBAL PROPERTY ORV_APP_LIBS "")

# Precompiled headers: the standard headers most sources include are parsed
# once for all the libraries and once for all the test programs, not once a
# unity batch (a third to a half of a test batch's time went to gtest and the
# standard library). Each kind has one donor that compiles the header with the
# flags its targets share, and every target of the kind reuses it; the
# per-target defines (ORV_TEST_HAS_*, Qt's) do not matter, as the standard
# headers never read them. The Qt headers are left out: five batches include
# them, and a header of their own per folder would cost what it saves.
option(ORV_PCH "Precompile the standard headers the sources share" ON)
set(ORV_PCH_LIB_HEADERS
    <algorithm> <cctype> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <map> <memory> <new> <string> <unordered_map> <utility> <vector>)
set(ORV_PCH_TEST_HEADERS
    <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <sstream> <string> <vector>)

# orv_pch_donor(<name> <headers>...): an object library of one empty source
# that compiles the precompiled header the targets of a kind reuse.
function(orv_pch_donor name)
  set(src ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// The precompiled header's own translation unit.\n")
  endif()
  add_library(${name} OBJECT ${src})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  set(headers "")
  foreach(header ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

if(ORV_PCH)
  orv_pch_donor(orv_pch_lib ${ORV_PCH_LIB_HEADERS})
endif()

function(orv_static_library name dir layer)
  list(FIND ORV_LAYERS ${layer} rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "${dir}: layer '${layer}' has no place in ORV_LAYERS (cmake/Orvane.cmake)")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  # The toolkit's own sources make the library the native layer opens on first
  # use (platform/native/CMakeLists.txt), never the layer itself.
  if(layer STREQUAL "native")
    list(FILTER srcs EXCLUDE REGEX "_qt\\.cpp$")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  add_dependencies(${name} orv_resids)
  if(ORV_PCH)
    target_precompile_headers(${name} REUSE_FROM orv_pch_lib)
  endif()
  # Only the files that look for the tree's own data get its path, so the other
  # objects do not depend on where the tree stands (ccache shares them).
  foreach(src ${srcs})
    file(STRINGS ${src} wants_dir REGEX "ORV_SOURCE_DIR" LIMIT_COUNT 1)
    if(wants_dir)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_DEFINITIONS ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    endif()
  endforeach()
  if(ORV_TEST_HOOKS)
    target_compile_definitions(${name} PUBLIC ORV_TEST_HOOKS=1)
  endif()
  set_property(TARGET ${name} PROPERTY ORV_LAYER_RANK ${rank})
  set_property(GLOBAL APPEND PROPERTY ORV_APP_LIBS ${name})
endfunction()

# app/<folder> -> orv_<folder>
function(orv_app_library folder)
  orv_static_library(orv_${folder} ${CMAKE_SOURCE_DIR}/app/${folder} ${folder})
endfunction()

# platform/<folder> -> orv_platform_<folder>
function(orv_platform_library folder)
  if(folder STREQUAL "native")
    set(layer native)
  else()
    set(layer platform)
  endif()
  orv_static_library(orv_platform_${folder} ${CMAKE_SOURCE_DIR}/platform/${folder} ${layer})
endfunction()

# The libraries of the layers strictly below `rank`.
function(orv_libraries_below rank out)
  get_property(libs GLOBAL PROPERTY ORV_APP_LIBS)
  set(below "")
  foreach(lib ${libs})
    get_property(r TARGET ${lib} PROPERTY ORV_LAYER_RANK)
    if(r LESS rank)
      list(APPEND below ${lib})
    endif()
  endforeach()
  set(${out} ${below} PARENT_SCOPE)
endfunction()

function(orv_finish_app)
  find_package(Threads REQUIRED)
  get_property(libs GLOBAL PROPERTY ORV_APP_LIBS)
  foreach(lib ${libs})
    get_property(rank TARGET ${lib} PROPERTY ORV_LAYER_RANK)
    orv_libraries_below(${rank} below)
    target_link_libraries(${lib} PUBLIC ${below})
  endforeach()
  # The whole program; the fuzz targets and the program itself link this.
  add_library(orvane_app INTERFACE)
  target_link_libraries(orvane_app INTERFACE ${libs} ${CMAKE_DL_LIBS} Threads::Threads)
endfunction()

# tests/<area> -> test_<area>, labelled <area>. The test links the library of
# its area (LAYER names it when the area is not a folder, e.g. files -> core)
# and the layers below, never the whole program. HARNESS adds the acceptance
# harness (tests/support/progrun.h, busrun.h, xdesk.h), which runs the built
# program from outside, and builds the program before the test. DESKTOP marks an
# area that mostly waits on a desktop under Xvfb: given a resource file
# (scripts/run-ctest), ctest runs two of its shards in the room of one other test.
# COST is about a shard's seconds under the sanitizers: ctest starts the costly
# shards first until it has timed a run of its own, so a long one never
# starts last and runs alone.
# A test that is not DESKTOP takes ORV_COMPUTE_TEST_SLOTS of run-ctest's slots
# (a desktop shard one).
set(ORV_COMPUTE_TEST_SLOTS 2 CACHE STRING "ctest slots of a test that computes (a desktop shard takes one)")
# A build folder that names the file its build writes its status into (the
# sanitizer run's) starts the long areas' tests (DESKTOP, or a COST of
# ORV_LONG_TEST_COST seconds or more) as soon as their programs
# (orv_long_tests) are built, while the rest still builds: every other test
# waits for the test await_build (tests/CMakeLists.txt), which waits for that
# file (orv_test_awaits_build).
set(ORV_AWAIT_BUILD "" CACHE FILEPATH "The build's status file the tests of the other areas wait for (empty: none)")
set(ORV_LONG_TEST_COST 100)
set_property(GLOBAL PROPERTY ORV_LONG_TEST_TARGETS "")
function(orv_test_awaits_build name)
  if(ORV_AWAIT_BUILD)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED orv_built)
  endif()
endfunction()
function(orv_test area)
  cmake_parse_arguments(T "HARNESS;DESKTOP" "LAYER;SHARDS;TIMEOUT;COST" "" ${ARGN})
  if(NOT T_LAYER)
    set(T_LAYER ${area})
    # Test areas that are not folders of their own.
    if(area STREQUAL "files")
      set(T_LAYER core)
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/platform/${area} AND NOT area STREQUAL "native")
      set(T_LAYER platform)
    endif()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  list(FIND ORV_LAYERS ${T_LAYER} rank)
  if(rank EQUAL -1)
    message(FATAL_ERROR "tests/${area}: layer '${T_LAYER}' has no place in ORV_LAYERS")
  endif()
  math(EXPR upto "${rank} + 1")
  orv_libraries_below(${upto} libs)
  add_executable(test_${area} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/testmain.cpp)
  # The tests' own code is compiled for debugging, in half the time of -O2,
  # with line tables only (a quarter less time again; a failure names its own
  # line); the libraries it tests keep the build's optimisation and debug info.
  # Position-independent as a library (the tests that link Qt already are), so
  # every test program shares one precompiled header.
  target_compile_options(test_${area} PRIVATE -Og -g1 -fPIC)
  if(ORV_PCH)
    target_precompile_headers(test_${area} REUSE_FROM orv_pch_test)
  endif()
  target_link_libraries(test_${area} PRIVATE orv_testsupport ${libs} ${CMAKE_DL_LIBS} GTest::gtest)
  list(FIND ORV_LAYERS tables tables_rank)
  if(NOT rank LESS tables_rank)
    target_link_libraries(test_${area} PRIVATE orv_testsupport_tables)
  endif()
  # The test main starts the runtime of the layers the test links.
  foreach(i RANGE ${rank})
    list(GET ORV_LAYERS ${i} layer)
    string(TOUPPER ${layer} up)
    target_compile_definitions(test_${area} PRIVATE ORV_TEST_HAS_${up}=1)
  endforeach()
  target_compile_definitions(test_${area} PRIVATE ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  add_dependencies(test_${area} OVRES780 OVVTK780 OVGEOS780 orv_resids)
  if(T_HARNESS)
    target_link_libraries(test_${area} PRIVATE orv_harness)
    add_dependencies(test_${area} orvanepro)
  endif()
  set(long ${T_DESKTOP})
  if(T_COST AND NOT T_COST LESS ORV_LONG_TEST_COST)
    set(long ON)
  endif()
  if(long)
    set_property(GLOBAL APPEND PROPERTY ORV_LONG_TEST_TARGETS test_${area})
  endif()
  # A long area runs as shards (desktop_0, desktop_1, ...) that ctest can run
  # side by side; every shard carries the area's label. The shards split the
  # tests by the seconds tests/<area>/test-costs.txt lists (testmain.cpp).
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(env "QT_QPA_PLATFORM=offscreen;ORVANE_TEST_AREA=${area}")
    if(T_SHARDS EQUAL 1)
      set(name ${area})
    else()
      set(name ${area}_${i})
      list(APPEND env "ORVANE_TEST_SHARDS=${T_SHARDS}" "ORVANE_TEST_SHARD=${i}"
           "ORVANE_TEST_COSTS=${CMAKE_SOURCE_DIR}/tests/${area}/test-costs.txt")
    endif()
    add_test(NAME ${name} COMMAND test_${area})
    set_tests_properties(${name} PROPERTIES LABELS ${area} ENVIRONMENT "${env}")
    if(T_DESKTOP)
      set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "cpu:1")
    else()
      set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS "cpu:${ORV_COMPUTE_TEST_SLOTS}")
    endif()
    if(NOT long)
      orv_test_awaits_build(${name})
    endif()
    if(T_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
    if(T_COST)
      set_tests_properties(${name} PROPERTIES COST ${T_COST})
    endif()
  endforeach()
endfunction()
