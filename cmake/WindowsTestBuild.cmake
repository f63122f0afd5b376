# The Windows test build: the engine's lower libraries, the Direct3D drivers, the Win32 window
# backend and a GoogleTest program run under Wine. mingw-w64 has no libpng, libjpeg, SDL2 or
# OpenAL, so everything that needs them stays out; images reach this build as .vimg files or
# are made in memory.
set(VYK_WINDOWS_TEST_BUILD ON)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
# The image codecs are left out below; empty targets keep the libraries' link lines valid.
add_library(PNG::PNG INTERFACE IMPORTED)
add_library(JPEG::JPEG INTERFACE IMPORTED)

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
include(VykTargets)

# Drops the named files (Linux-only or codec sources) from a library defined by its own list.
function(vyk_drop_sources target)
  get_target_property(sources ${target} SOURCES)
  foreach(file ${ARGN})
    list(REMOVE_ITEM sources ${file})
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${sources}")
endfunction()

add_subdirectory(engine/core)
vyk_drop_sources(vyk_core Thread.cpp)
add_subdirectory(engine/io)
vyk_drop_sources(vyk_io LinuxFileSystem.cpp AssetPassword.cpp AtomicFile.cpp MountArchive.cpp
                 VcaWriter.cpp)
add_subdirectory(engine/content)
add_subdirectory(engine/video)
vyk_drop_sources(vyk_video ImageLoaderPNG.cpp ImageWriterPNG.cpp ImageLoaderJPG.cpp
                 ImageWriterJPG.cpp Direct3DStubs.cpp)
target_sources(vyk_video PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../engine/video/d3d9/CodecsUnavailable.cpp)
add_subdirectory(engine/platform/win32)

# GoogleTest from Debian's sources, built with the same compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_subdirectory(tests/d3d)
