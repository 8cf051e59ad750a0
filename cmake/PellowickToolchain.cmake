# Compiler launcher, warnings and sanitizers shared by every target.

find_program(PWK_CCACHE ccache)
if(PWK_CCACHE)
  # Paths under the source tree are hashed relative to it and the build directory is left out
  # of the hash, so a fresh clone in another folder (CI) reuses what an earlier build compiled.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${PWK_CCACHE}")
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
