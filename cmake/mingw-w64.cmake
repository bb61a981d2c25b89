# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix
# threads flavour, whose libstdc++ has std::thread and std::mutex):
#   cmake --preset windows
# or, for a project of its own built against an installed fieldentry:
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<fieldentry>/cmake/mingw-w64.cmake \
#         -DCMAKE_PREFIX_PATH=<the fieldentry prefix>
#
# Libraries and packages are looked for among the mingw-w64 ones, the
# dependencies scripts/mingw-deps built (utf8proc and PCRE2, in
# FIELD_MINGW_DEPS, default build/mingw-deps beside this file's project) and
# the prefixes in CMAKE_PREFIX_PATH, never among the host's. pkg-config sees only the
# dependencies' .pc files. Programs are linked statically (the C++ runtime,
# libgcc and winpthread), so that a .exe runs on Windows, and under Wine,
# without DLLs beside it (unless BUILD_SHARED_LIBS, below); tests run under
# Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FIELD_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FIELD_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FIELD_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FIELD_MINGW_TRIPLE}-windres)

get_filename_component(_field_mingw_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(DEFINED ENV{FIELD_MINGW_DEPS})
  set(FIELD_MINGW_DEPS "$ENV{FIELD_MINGW_DEPS}")
elseif(NOT FIELD_MINGW_DEPS)
  set(FIELD_MINGW_DEPS "${_field_mingw_source}/build/mingw-deps")
endif()

# The prefixes a project names are Windows prefixes too: they join the root
# path, so that find_package looks inside them rather than under the mingw
# root.
set(CMAKE_FIND_ROOT_PATH /usr/${FIELD_MINGW_TRIPLE} ${FIELD_MINGW_DEPS} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config: the dependencies built for Windows, and nothing of the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${FIELD_MINGW_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# A shared build's DLLs use the runtime's DLLs (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1, from the compiler's folders), and so do its programs:
# one runtime in a process.
if(NOT BUILD_SHARED_LIBS)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Tests and other programs the build runs go through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${_field_mingw_source}/scripts/wine-run")
