# Cross build for 64-bit ARM Linux (arm64) on a Debian x86-64 host, with
# Debian's cross compiler (g++-aarch64-linux-gnu) and the arm64 builds of the
# libraries installed beside the host's (dpkg --add-architecture arm64, then
# libssl-dev:arm64 and libdeflate-dev:arm64; scripts/setup does both).
#
#   cmake -S . -B build-arm64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DACME_STATIC=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and headers of the target come from the multiarch folders
# (/usr/lib/aarch64-linux-gnu), which the compiler and CMake search by
# themselves; programs run on the host. pkg-config reads the arm64 files only.
set(ENV{PKG_CONFIG_LIBDIR}
  "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
