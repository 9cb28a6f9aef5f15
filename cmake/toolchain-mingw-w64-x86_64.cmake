# Cross-build for 64-bit Windows with Debian's mingw-w64, POSIX thread model (so
# std::thread works). Everything links statically: each .exe imports only
# Windows system DLLs. Tests run under wine64, with a wine prefix inside the
# build folder (cmake/wine-run.sh makes it on first use).
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-w64-x86_64.cmake

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(READEKL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${READEKL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${READEKL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${READEKL_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${READEKL_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${READEKL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static takes winpthread's static library too; without it the threads runtime
# would be a DLL beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 keeps its loader off PATH. The prefix belongs to this build
# folder; the wrapper made here sets WINEPREFIX, keeps wine quiet and makes the
# prefix once. CMake's test discovery takes the emulator as one program without
# arguments, hence a wrapper per build folder.
set(READEKL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
# A path of the build machine as the programs under wine see it: its root is
# wine's drive Z:. For paths that tests build in at compile time.
set(READEKL_WINDOWS_PATH_PREFIX Z:)
