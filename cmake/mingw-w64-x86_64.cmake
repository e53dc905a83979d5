# Cross-compiles Kvinta! for 64-bit Windows with Debian's mingw-w64 (the
# "-posix" thread model, which std::thread and std::mutex need). The runtime
# is linked statically, so the programs run with no DLLs beside them.
#
# A developer's build only: the program that ships is the 32-bit one
# (cmake/mingw-w64-i686.cmake). A 64-bit process sees another machine than
# the program describes: the 64-bit registry view and System32 without
# redirection, its own environment, no 32-bit in-process servers. Neither the
# package nor the test command builds it.
#
#   cmake -S . -B build/mingw -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KV_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
