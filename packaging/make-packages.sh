#!/usr/bin/env bash
# Makes the three packages in dist/, each from a fresh build of its own:
#   modinv_<version>_<arch>.deb                  linked as Debian links
#   modinv-<version>-linux-x86_64.tar.gz         linked statically, runs on any x86-64 Linux
#   modinv-<version>-windows-x86_64.zip          cross-built with mingw-w64, linked statically
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf dist

# The Debian package is built with the compiler and linker flags that Debian
# builds its own packages with (its hardening among them), as debhelper would.
# CMake reads no CPPFLAGS, so the preprocessor's go with the compiler's.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake --workflow --preset package-deb --fresh
cmake --workflow --preset package-linux --fresh
cmake --workflow --preset package-windows --fresh
rm -rf dist/_CPack_Packages
ls -l dist
