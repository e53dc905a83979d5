# Cross-compiles Kvinta! for 32-bit Windows with Debian's mingw-w64: the
# program a customer runs, on 32-bit Windows and under WoW64 on 64-bit
# Windows, where the system redirects it to the 32-bit registry view and to
# SysWOW64. The "-posix" thread model is the one std::thread and std::mutex
# need; the runtime is linked statically, so the programs run with no DLLs
# beside them.
#
#   cmake -S . -B build/mingw32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KV_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread inside every program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine (a 64-bit prefix runs them under WoW64, a
# WINEARCH=win32 prefix as on a 32-bit Windows).
find_program(KV_WINE wine)
if(KV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KV_WINE})
endif()
