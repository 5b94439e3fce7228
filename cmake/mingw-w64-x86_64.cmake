# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread, std::jthread and std::mutex need). Used by the
# `windows` preset and by scripts/setup-windows for the libraries.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_DLLTOOL ${mingw_triplet}-dlltool)

# The Windows builds of our libraries (scripts/setup-windows) and the mingw
# sysroot (zlib from libz-mingw-w64-dev); programs come from the build host.
if(NOT HLCR_WINDOWS_DEPS)
  set(HLCR_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix)
endif()
get_filename_component(HLCR_WINDOWS_DEPS ${HLCR_WINDOWS_DEPS} ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${HLCR_WINDOWS_DEPS} /usr/${mingw_triplet})
set(CMAKE_PREFIX_PATH ${HLCR_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything links statically: the program and SimConnect.dll need no mingw
# run-time DLLs beside them. zlib's import library would pull in zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
