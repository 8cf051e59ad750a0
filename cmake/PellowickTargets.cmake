# pwk_add_area(NAME <area> [DEPS <targets>...])
#
# One library per area: every .cpp under the calling directory except *_test.cpp
# forms the library pwk_<area> (an interface library when there is none);
# every *_test.cpp forms one test binary <area>_tests.
# Headers are included from src/ as "<area>/...".
function(pwk_add_area)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  set(lib_sources "")
  set(test_sources "")
  foreach(source IN LISTS all_sources)
    if(source MATCHES "_test\\.cpp$")
      list(APPEND test_sources "${source}")
    else()
      list(APPEND lib_sources "${source}")
    endif()
  endforeach()

  set(target pwk_${ARG_NAME})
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
    set(test_target ${ARG_NAME}_tests)
    add_executable(${test_target} ${test_sources})
    target_link_libraries(${test_target} PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${test_target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${ARG_NAME})
  endif()
endfunction()
