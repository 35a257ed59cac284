# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the posix thread model,
# which std::thread and std::mutex need). The libraries built for Windows live under
# NORVIQUE_WINDOWS_PREFIX; nothing is looked up among the host's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
set(CMAKE_AR ${triplet}-gcc-ar-posix)
set(CMAKE_RANLIB ${triplet}-gcc-ranlib-posix)

if(NOT NORVIQUE_WINDOWS_PREFIX AND DEFINED ENV{NORVIQUE_WINDOWS_PREFIX})
    set(NORVIQUE_WINDOWS_PREFIX $ENV{NORVIQUE_WINDOWS_PREFIX})
endif()
# Qt, when built, is in its own folder there.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} ${NORVIQUE_WINDOWS_PREFIX} ${NORVIQUE_WINDOWS_PREFIX}/qt)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ and thread runtimes are linked into the calculator's programs (the project's
# CMakeLists.txt says which); the libraries built with this file (Qt's DLLs among them) use
# them as DLLs.

# pkg-config must read only the .pc files of the Windows libraries: the caller sets
# PKG_CONFIG_LIBDIR to $NORVIQUE_WINDOWS_PREFIX/lib/pkgconfig (scripts/windows does).

# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
