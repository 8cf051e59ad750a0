# Compiler launcher, warnings and sanitizers shared by every target.

find_program(PWK_CCACHE ccache)
if(PWK_CCACHE)
  # Paths under the source tree are hashed relative to it and the build directory is left out
  # of the hash, so a fresh clone in another folder (CI) reuses what an earlier build compiled.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${PWK_CCACHE}")
endif()

# lld links the large test binaries about ten times faster than the default linker.
find_program(PWK_LLD ld.lld)
if(PWK_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Debug sections compressed where the compiler and linker can: the test binaries each carry
# the debug information of every library they link, and uncompressed the build trees of the
# test script's presets take more disk than a CI machine has.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz PWK_HAS_GZ)
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib PWK_HAS_LINK_GZ)
if(PWK_HAS_GZ AND PWK_HAS_LINK_GZ)
  add_compile_options(-gz)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# Unity builds (CMAKE_UNITY_BUILD, set by the CI presets) compile each target's sources in batches, so the
# headers they share are parsed once a batch. cmake/unity-standalone.txt lists the sources compiled alone;
# pwk_unity_standalone() marks them once every target exists.
function(pwk_unity_standalone)
  set(list_file "${PROJECT_SOURCE_DIR}/cmake/unity-standalone.txt")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  file(STRINGS "${list_file}" sources REGEX "^[^#]")
  foreach(source IN LISTS sources)
    set(path "${PROJECT_SOURCE_DIR}/${source}")
    if(NOT EXISTS "${path}")
      continue()
    endif()
    # The property belongs to the folder whose CMakeLists.txt made the target: the nearest one above the file.
    get_filename_component(dir "${path}" DIRECTORY)
    while(NOT EXISTS "${dir}/CMakeLists.txt" AND NOT dir STREQUAL PROJECT_SOURCE_DIR)
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
    set_source_files_properties("${path}" DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

add_library(pwk_options INTERFACE)
target_compile_options(pwk_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A batch includes its sources like headers, and gcc then takes a coroutine frame holding a lambda for a
  # header's type without linkage: true of no source file compiled alone.
  target_compile_options(pwk_options INTERFACE -Wno-subobject-linkage)
  # gcc 12's interprocedural scalar replacement lost exception handlers in optimised batches (a throw inside a
  # try block of the same batch ended in std::terminate): off where it optimises, so not in Debug.
  target_compile_options(pwk_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-fno-ipa-sra>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # gcc 12 at -O3 sees std::string's own operator+ (a literal before a string) as an overlapping copy of ~2^63
  # bytes: a false -Wrestrict from its library headers in every optimised release source that concatenates.
  target_compile_options(pwk_options INTERFACE $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(PWK_WARNINGS_AS_ERRORS)
  target_compile_options(pwk_options INTERFACE -Werror)
endif()
if(PWK_SANITIZE)
  target_compile_options(pwk_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                               -fno-omit-frame-pointer)
  target_link_options(pwk_options INTERFACE -fsanitize=address,undefined)
  # Sanitized executables link without PIE: each check site's static record
  # holds pointers, and as position-independent code every one of them needs a
  # dynamic relocation (a third of a test binary's size; the tree's tests held
  # about 21 GB with them).
  target_link_options(pwk_options INTERFACE
                      $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
