# Cross-compiles Kvinta! for 32-bit Windows with Debian's mingw-w64: the
# program a customer runs, on 32-bit Windows and under WoW64 on 64-bit
# Windows, where the system redirects it to the 32-bit registry view and to
# SysWOW64. The "-posix" thread model is the one std::thread and std::mutex
# need; the runtime is linked statically, so the programs run with no DLLs
# beside them.
#
#   cmake -S . -B build/mingw32 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake

set(CMAKE_SYSTEM_PROCESSOR i686)
set(KV_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
