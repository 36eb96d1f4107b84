# Cross-compiles for 32-bit Windows with Debian's MinGW-w64 compilers. The
# posix thread variant is the one whose libstdc++ has std::mutex and
# std::thread (over winpthreads).
#
# Libraries built for Windows outside the system root (JsonCpp, GoogleTest)
# are found when their install prefix is given in CMAKE_FIND_ROOT_PATH on
# the command line; the MinGW-w64 system root is added here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
# Programs (tools of the build) come from the host; libraries, headers and
# packages only from the Windows roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine unless another emulator is given.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
