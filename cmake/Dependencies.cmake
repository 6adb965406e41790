# Every outside library, as imported targets. Debian packages only (scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(tomlplusplus REQUIRED)
find_package(SDL2 REQUIRED)
# Beast and Asio are header-only.
find_package(Boost 1.74 REQUIRED)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(ESPEAK REQUIRED IMPORTED_TARGET espeak-ng)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# Line editing at a terminal (BSD licence).
pkg_check_modules(LIBEDIT REQUIRED IMPORTED_TARGET libedit)

# Recast/Detour ships no pkg-config file.
add_library(lumi_recast INTERFACE)
target_include_directories(lumi_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(lumi_recast INTERFACE Detour Recast)

# glm and CLI11 are header-only, in /usr/include.

if(LUMI_BENCH)
  find_package(benchmark REQUIRED)
endif()
