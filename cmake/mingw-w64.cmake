# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread model, so
# that std::thread and std::mutex exist), linked statically: the programs need no DLL beside
# them. Programs built for Windows run under Wine (wine-run.sh), so ctest runs their tests here.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VREK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VREK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VREK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VREK_MINGW_TRIPLET}-windres)

# Libraries and headers for Windows only from the MinGW-w64 tree or from prefixes given with
# CMAKE_PREFIX_PATH (a Qt 6 for Windows); programs such as moc run on this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VREK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Releases at -O2: at -O3 GCC 12 warns falsely (-Wrestrict) inside libstdc++'s std::string.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of a Windows release build")

# No libgcc, libstdc++, winpthread or zlib DLL to carry: FindZLIB would take the import library
# of zlib1.dll, which the MinGW-w64 tree holds beside the static one.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Each build folder has a Wine prefix of its own, made at the first start.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wine")
