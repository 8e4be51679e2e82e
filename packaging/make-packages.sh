#!/usr/bin/env bash
# Makes the packages in dist/, each from a fresh build of its own, and
# dist/SHA256SUMS over every package there:
#   deb      modinv_<version>_<arch>.deb            linked as Debian links, with its hardening
#   rpm      modinv-<version>-1.<arch>.rpm          linked dynamically, hardened
#   linux    modinv-<version>-linux-x86_64.tar.gz   static-pie, runs on any x86-64 Linux
#   windows  modinv-<version>-windows-x86_64.zip    cross-built with mingw-w64, static
#
# Usage: make-packages.sh [deb|rpm|linux|windows]...
# With no argument it makes all four in an empty dist/; with arguments it makes
# those and leaves the other packages in dist/ alone.
#
# The same sources make the same bytes, whoever builds them, wherever and
# whenever: every time stamp is SOURCE_DATE_EPOCH (by default the time of the
# last commit), and the umask, the time zone and the locale are fixed here.
set -euo pipefail
cd "$(dirname "$0")/.."

all_kinds=(deb rpm linux windows)
kinds=("$@")
((${#kinds[@]})) || kinds=("${all_kinds[@]}")
for kind in "${kinds[@]}"; do
  [[ " ${all_kinds[*]} " == *" $kind "* ]] || {
    echo "make-packages.sh: no package '$kind'; the packages are: ${all_kinds[*]}" >&2
    exit 2
  }
done

umask 022
export TZ=UTC LC_ALL=C
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null)" || {
    echo "make-packages.sh: set SOURCE_DATE_EPOCH: this is not a git checkout" >&2
    exit 2
  }
fi
export SOURCE_DATE_EPOCH

# Where each kind's package lands in dist/.
declare -A package_files=(
  [deb]='modinv_*.deb' [rpm]='modinv-*.rpm'
  [linux]='modinv-*-linux-*.tar.gz' [windows]='modinv-*-windows-*.zip')

if (($#)); then
  mkdir -p dist
  for kind in "${kinds[@]}"; do
    # shellcheck disable=SC2086  # the pattern is meant to expand
    (cd dist && rm -f ${package_files[$kind]})
  done
else
  rm -rf dist
fi

for kind in "${kinds[@]}"; do
  if [[ "$kind" == deb ]]; then
    # Built with the flags that Debian builds its own packages with, as
    # debhelper would, with all of its hardening: immediate binding too.
    # CMake reads no CPPFLAGS, so the preprocessor's go with the compiler's.
    debian() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    CXXFLAGS="$(debian CXXFLAGS) $(debian CPPFLAGS)" LDFLAGS="$(debian LDFLAGS)" \
      cmake --workflow --preset package-deb --fresh
  else
    cmake --workflow --preset "package-$kind" --fresh
  fi
done
rm -rf dist/_CPack_Packages

shopt -s nullglob
(
  cd dist
  # shellcheck disable=SC2086  # the patterns are meant to expand
  packages=($(printf '%s\n' ${package_files[*]} | LC_ALL=C sort))
  sha256sum "${packages[@]}" >SHA256SUMS
)
ls -l dist
cat dist/SHA256SUMS
