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

add_library(pwk_options INTERFACE)
target_compile_options(pwk_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(PWK_WARNINGS_AS_ERRORS)
  target_compile_options(pwk_options INTERFACE -Werror)
endif()
if(PWK_SANITIZE)
  target_compile_options(pwk_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                                               -fno-omit-frame-pointer)
  target_link_options(pwk_options INTERFACE -fsanitize=address,undefined)
endif()
