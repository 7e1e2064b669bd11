# Cross-compiling for 64-bit Windows with MinGW-w64 (the posix thread model,
# Debian package g++-mingw-w64-x86-64-posix). The executables link the C and
# C++ runtimes statically, so they run on a bare Windows, and run here under
# Wine when a test starts them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MOTORE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MOTORE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MOTORE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MOTORE_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MOTORE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine's 64-bit loader: Debian keeps it out of PATH, and its `wine` wrapper
# complains on every start when the 32-bit half is missing.
find_program(MOTORE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MOTORE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MOTORE_WINE})
endif()

# -O2 rather than CMake's -O3: at -O3 g++ 12 warns falsely (-Wrestrict) in
# its own string code, and the presets make warnings errors.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "Flags of the Release build")
