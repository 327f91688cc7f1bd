# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread and std::mutex need).
#
#   cmake -S . -B build/win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# With the MinGW-w64 SDK (Qt 6, Poco and pugixml built for Windows; scripts/setup unpacks it) the
# programs are built as well:
#
#   cmake ... -DVELTRIO_WINDOWS_SDK=<sdk folder> -DVELTRIO_HOST_BUILD=<the host's Linux build>
#
# Without it only the Qt-free targets are (see the top-level CMakeLists.txt). The tests run under Wine:
# CTest starts each one through scripts/lib/wine-run, in the Wine prefix VELTRIO_WINEPREFIX
# (default: wineprefix/ in the build folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRIO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRIO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRIO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRIO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELTRIO_MINGW_TRIPLE})
# CMake does not derive the binutils' names from the "-posix" compilers' names.
set(CMAKE_AR /usr/bin/${VELTRIO_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${VELTRIO_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${VELTRIO_MINGW_TRIPLE}-strip CACHE FILEPATH "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELTRIO_WINDOWS_SDK)
if(VELTRIO_WINDOWS_SDK)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELTRIO_WINDOWS_SDK})
  list(APPEND CMAKE_PREFIX_PATH ${VELTRIO_WINDOWS_SDK})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread are linked in, so that the programs and devbridge.dll
# need no MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-run)
