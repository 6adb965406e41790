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
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# Password hashing, random tokens and SHA-256 for the sign-in (ISC licence).
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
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

# Bullet: the collision world only (queries and triggers), so not its dynamics.
add_library(lumi_bullet INTERFACE)
target_include_directories(lumi_bullet SYSTEM INTERFACE /usr/include/bullet)
target_link_libraries(lumi_bullet INTERFACE BulletCollision LinearMath)

if(LUMI_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Drawing: GL entry points through libepoxy (under EGL and SDL2 alike), EGL for the offscreen
# context, FreeType for text.
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)

# stb and tinygltf are header-only (libstb-dev, libtinygltf-dev); tinygltf includes the stb
# headers without their folder.
find_path(LUMI_STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb REQUIRED)
add_library(lumi_stb INTERFACE)
target_include_directories(lumi_stb SYSTEM INTERFACE ${LUMI_STB_INCLUDE_DIR})
find_path(LUMI_TINYGLTF_INCLUDE_DIR tiny_gltf.h REQUIRED)
add_library(lumi_tinygltf INTERFACE)
target_include_directories(lumi_tinygltf SYSTEM INTERFACE ${LUMI_TINYGLTF_INCLUDE_DIR})
target_link_libraries(lumi_tinygltf INTERFACE lumi_stb nlohmann_json::nlohmann_json)
