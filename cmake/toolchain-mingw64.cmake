# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain, posix thread model (the
# compilers that give std::thread and std::mutex). DEVBENCH_WINDOWS_DEPS names the folder that
# scripts/windows-deps filled with the static libraries; it is searched before the compiler's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_AR ${mingw_triplet}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triplet}-gcc-ranlib-posix CACHE FILEPATH "")

# try_compile projects see the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DEVBENCH_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH ${DEVBENCH_WINDOWS_DEPS} /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows libraries' .pc files only, never the host's.
if(DEVBENCH_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${DEVBENCH_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Programs are tried under Wine (ctest, try_run).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
