# pwk_add_area([DEPS <targets>...] [TEST_DEPS <targets>...])
#
# An area is a folder under src/ with a CMakeLists.txt, at any depth. Its library
# is named from its path: the grouping folders (core, content, presentation,
# features) are left out and the rest is joined with '_', so
# src/features/inventory/server is pwk_inventory_server and src/engine/render is
# pwk_engine_render.
#
# Every .cpp below the area's folder, except in nested areas and *_test.cpp,
# forms the library pwk_<name> (an interface library when there is none); every
# *_test.cpp forms one test binary <name>_tests. Headers are included from src/
# by their path ("features/inventory/server/...").
set(PWK_GROUPING_FOLDERS core content presentation features)

function(pwk_area_name out_var)
  file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REPLACE "/" ";" parts "${relative}")
  list(GET parts 0 first)
  if(first IN_LIST PWK_GROUPING_FOLDERS)
    list(REMOVE_AT parts 0)
  endif()
  list(JOIN parts "_" name)
  set(${out_var} "${name}" PARENT_SCOPE)
endfunction()

function(pwk_add_area)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pwk_add_area: unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  pwk_area_name(area)

  # Nested areas own their folders.
  file(GLOB_RECURSE nested_lists "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  set(nested_dirs "")
  foreach(list_file IN LISTS nested_lists)
    get_filename_component(dir "${list_file}" DIRECTORY)
    list(APPEND nested_dirs "${dir}/")
  endforeach()

  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_sources "")
  set(test_sources "")
  foreach(source IN LISTS all_sources)
    set(owned TRUE)
    foreach(dir IN LISTS nested_dirs)
      string(FIND "${source}" "${dir}" at)
      if(at EQUAL 0)
        set(owned FALSE)
        break()
      endif()
    endforeach()
    if(NOT owned)
      continue()
    endif()
    if(source MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${source}")
    else()
      list(APPEND lib_sources "${source}")
    endif()
  endforeach()

  set(target pwk_${area})
  if(lib_sources)
    add_library(${target} STATIC ${lib_sources})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC pwk_options ${ARG_DEPS})
  else()
    # An area of headers only (plain records): nothing to compile, only what it includes.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE pwk_options ${ARG_DEPS})
  endif()

  if(PWK_BUILD_TESTS AND test_sources)
    set(test_target ${area}_tests)
    add_executable(${test_target} ${test_sources})
    target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${test_target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${area})
  endif()
endfunction()
