# Cross build for 64-bit ARM Linux on a Debian build machine: the cross
# compilers of crossbuild-essential-arm64 and the arm64 libraries of a
# multiarch install (dpkg --add-architecture arm64), which live beside the
# build machine's own in /usr/lib/aarch64-linux-gnu and /usr/include.
# `tools/ensure-deps --arm64` installs all of it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# No find root: with CMAKE_LIBRARY_ARCHITECTURE set, CMake looks for
# libraries in /usr/lib/aarch64-linux-gnu, and programs (javac, nm, the
# emulator) are the build machine's own.

# pkg-config reads the target's .pc files only. (The content generator's
# build for this machine is configured with these unset; see
# cmake/host_contentgen.cmake.)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs run through qemu's user-mode emulator where it is installed
# (ctest, and gtest's discovery at test time). Programs that a test starts
# as children run through binfmt, which the arm64 leg of ./test enables.
find_program(CORAL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(CORAL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORAL_QEMU_AARCH64})
endif()
