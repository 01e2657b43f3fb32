# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# which std::thread and std::mutex need).
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DFERRIX_WINDOWS_DEPS=build-windows/windows-deps/prefix
#
# FERRIX_WINDOWS_DEPS is the prefix that scripts/windows-deps.sh fills with
# static SQLite, FLTK and libcurl; zlib comes from libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FERRIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FERRIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FERRIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${FERRIX_MINGW_TRIPLE}-windres)

# The try-compile projects read this file again and need the prefix too.
set(FERRIX_WINDOWS_DEPS "" CACHE PATH "Prefix of the cross-built static dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FERRIX_WINDOWS_DEPS)
get_filename_component(FERRIX_WINDOWS_DEPS_ABS "${FERRIX_WINDOWS_DEPS}" ABSOLUTE)

set(CMAKE_FIND_ROOT_PATH /usr/${FERRIX_MINGW_TRIPLE})
if(FERRIX_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${FERRIX_WINDOWS_DEPS_ABS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable with no DLLs beside it: the C and C++ runtimes, winpthread
# and zlib are linked in, not just the cross-built libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Tests run under wine, in a prefix of the build's own (BUILD/wine) so that
# its first start stays out of the user's home; that start would otherwise
# try to download wine's .NET and browser parts, which these machines cannot
# fetch. wine's own trace lines would bury the tests' output.
find_program(FERRIX_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(FERRIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
      WINEPREFIX=${CMAKE_BINARY_DIR}/wine ${FERRIX_WINE})
endif()
