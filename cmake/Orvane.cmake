# Every static library of the program registers itself here; orvane_app links
# them all as one group, so folders may call each other in both directions.
set_property(GLOBAL PROPERTY ORV_APP_LIBS "")

function(orv_static_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  add_dependencies(${name} orv_resids)
  target_compile_definitions(${name} PRIVATE ORV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY ORV_APP_LIBS ${name})
endfunction()

# app/<folder> -> orv_<folder>
function(orv_app_library folder)
  orv_static_library(orv_${folder} ${CMAKE_SOURCE_DIR}/app/${folder})
endfunction()

# platform/<folder> -> orv_platform_<folder>
function(orv_platform_library folder)
  orv_static_library(orv_platform_${folder} ${CMAKE_SOURCE_DIR}/platform/${folder})
endfunction()

function(orv_finish_app)
  get_property(libs GLOBAL PROPERTY ORV_APP_LIBS)
  list(JOIN libs "," joined)
  add_library(orvane_app INTERFACE)
  target_link_libraries(orvane_app INTERFACE "$<LINK_GROUP:RESCAN,${joined}>" ${CMAKE_DL_LIBS})
  find_package(Threads REQUIRED)
  target_link_libraries(orvane_app INTERFACE Threads::Threads)
endfunction()

# tests/<area> -> test_<area>, labelled <area>
function(orv_test area)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${area} ${srcs})
  target_link_libraries(test_${area} PRIVATE orv_testsupport orvane_app GTest::gtest)
  target_compile_definitions(test_${area} PRIVATE ORV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  add_dependencies(test_${area} OVRES780 orv_resids)
  add_test(NAME ${area} COMMAND test_${area})
  set_tests_properties(${area} PROPERTIES LABELS ${area}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVANE_TEST_AREA=${area}")
endfunction()
