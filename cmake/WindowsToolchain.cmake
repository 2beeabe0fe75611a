# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 compilers: the -posix ones, whose C++
# runtime has the threads, mutexes and condition variables that Qt needs.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake -DKRV836_WINDOWS_PREFIXES="<prefix>;..."
#
# KRV836_WINDOWS_PREFIXES are the install folders of the Windows libraries (Qt, QCustomPlot): the
# searches for libraries, headers and packages look there and in MinGW-w64's own folder, never
# among the Linux ones, so a Linux library can never stand in for a Windows one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KRV836_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KRV836_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KRV836_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KRV836_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KRV836_MINGW_TRIPLET} ${KRV836_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The compiler checks that CMake runs in a project of their own read this file too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KRV836_WINDOWS_PREFIXES)
