# The Windows build links static libraries only (scripts/windows-deps builds them into
# DEVBENCH_WINDOWS_DEPS), and the programs link the C and C++ runtimes statically, so they import
# nothing but system DLLs.
if(NOT DEVBENCH_WINDOWS_DEPS)
  message(FATAL_ERROR "The Windows build needs -DDEVBENCH_WINDOWS_DEPS=<folder of scripts/windows-deps>")
endif()
add_link_options(-static)

# zlib by its full name: -lz would pick the DLL's import library.
set(ZLIB_LIBRARY ${DEVBENCH_WINDOWS_DEPS}/lib/libz.a)
set(ZLIB_INCLUDE_DIR ${DEVBENCH_WINDOWS_DEPS}/include)
find_package(ZLIB REQUIRED)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(OPENSSL_ROOT_DIR ${DEVBENCH_WINDOWS_DEPS})
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED CONFIG)
find_package(GTest REQUIRED CONFIG)

pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
# libzip's own CMake package knows that zlib follows it on a static link line; the engine links it
# by the name the Linux build uses.
find_package(libzip REQUIRED CONFIG)
add_library(PkgConfig::LIBZIP INTERFACE IMPORTED)
target_link_libraries(PkgConfig::LIBZIP INTERFACE libzip::zip)
target_compile_definitions(PkgConfig::LIBZIP INTERFACE ZIP_STATIC)
