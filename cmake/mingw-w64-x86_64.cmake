# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads); the programs run
# under Wine in the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VYK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VYK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VYK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VYK_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${VYK_MINGW_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${VYK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained program: no mingw runtime DLLs to copy next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
