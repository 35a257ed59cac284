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

# The cache folder holds the libraries' sources (scripts/windows fetches them), their
# builds and what they install (prefix/): NORVIQUE_WINDOWS_CACHE, by default
# ~/.cache/norvique-windows.
if(NOT NORVIQUE_WINDOWS_CACHE)
    if(DEFINED ENV{NORVIQUE_WINDOWS_CACHE} AND NOT "$ENV{NORVIQUE_WINDOWS_CACHE}" STREQUAL "")
        set(NORVIQUE_WINDOWS_CACHE $ENV{NORVIQUE_WINDOWS_CACHE})
    elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(NORVIQUE_WINDOWS_CACHE $ENV{XDG_CACHE_HOME}/norvique-windows)
    else()
        set(NORVIQUE_WINDOWS_CACHE $ENV{HOME}/.cache/norvique-windows)
    endif()
endif()
if(NOT NORVIQUE_WINDOWS_PREFIX)
    set(NORVIQUE_WINDOWS_PREFIX ${NORVIQUE_WINDOWS_CACHE}/prefix)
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

# pkg-config reads only the .pc files of the Windows libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${NORVIQUE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs run under Wine (the calculator's tests, in a prefix of their own: see
# cmake/windows_tests.cmake).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
