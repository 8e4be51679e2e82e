#!/usr/bin/env bash
# Makes the packages in dist/, each from a fresh build of its own, and
# dist/SHA256SUMS over every package there. For each machine of
# packaging/architectures.txt (M: as uname -m names it; D and R: its Debian
# and RPM names, where it has those packages):
#   linux-M  modinv-<version>-linux-M.tar.gz   static, hardened, runs on any Linux on M
#   deb-D    modinv_<version>_D.deb            linked as Debian links, with Debian's flags
#   rpm-R    modinv-<version>-1.R.rpm          linked dynamically, hardened
# and
#   windows  modinv-<version>-windows-x86_64.zip   cross-built with mingw-w64, static
#   web      modinv-<version>-web.html             the page, built with emscripten
# `linux`, `deb` and `rpm` alone name every package of that kind.
#
# Usage: make-packages.sh [NAME]...
#        make-packages.sh --list
# With no argument it makes every package in an empty dist/; with arguments it
# makes those and leaves the other packages in dist/ alone. --list prints, for
# every package, its name, its machine (- for Windows) and its file, and makes
# none.
#
# The same sources and tools make the same bytes, wherever and whenever: every
# time stamp is SOURCE_DATE_EPOCH (by default the time of the last commit), and
# the umask, the time zone and the locale are fixed here.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v python3 >/dev/null || {
  echo "make-packages.sh: first install the Debian package python3" >&2
  exit 2
}
# Every package there is, as "NAME MACHINE FILE", from the table of machines.
packages="$(python3 packaging/release.py packages)"
if [[ "${1:-}" == --list ]]; then
  echo "$packages"
  exit 0
fi

chosen=()
for name in "${@:-all}"; do
  matches="$(awk -v name="$name" 'name == "all" || $1 == name || $1 ~ "^" name "-"' <<<"$packages")"
  [[ -n "$matches" ]] || {
    echo "make-packages.sh: no package '$name'; the packages are: $(cut -d ' ' -f 1 <<<"$packages" | xargs)" >&2
    exit 2
  }
  mapfile -t -O "${#chosen[@]}" chosen <<<"$matches"
done

# Every Debian package that making them needs, named in one line before
# anything is built.
read -r -a needed < <(python3 packaging/release.py needs make "${chosen[@]%% *}")
missing=()
for debian_package in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$debian_package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$debian_package")
done
if ((${#missing[@]})); then
  echo "make-packages.sh: first install the Debian packages ${missing[*]}" \
    "(docs/packaging.md#what-making-and-checking-them-needs shows how)" >&2
  exit 2
fi

umask 022
export TZ=UTC LC_ALL=C
# Every build takes its compiler and flags from its preset alone, and the
# .deb's from dpkg-buildflags below: nothing that the caller's environment
# holds may change a program.
unset CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CMAKE_BUILD_TYPE CMAKE_TOOLCHAIN_FILE CMAKE_GENERATOR
while read -r variable; do
  unset "$variable"
done < <(compgen -e | grep '^DEB_' || true)
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null)" || {
    echo "make-packages.sh: set SOURCE_DATE_EPOCH: this is not a git checkout" >&2
    exit 2
  }
fi
export SOURCE_DATE_EPOCH

if (($#)); then
  mkdir -p dist
  for package in "${chosen[@]}"; do
    rm -f "dist/${package##* }"
  done
else
  rm -rf dist
fi

for package in "${chosen[@]}"; do
  read -r name machine file <<<"$package"
  kind="${name%%-*}"
  started="$SECONDS"
  echo "== $file"
  if [[ "$kind" == deb ]]; then
    # Built with the flags that Debian builds its own packages with for that
    # architecture, as debhelper would, with all of its hardening: immediate
    # binding too. CMake reads no CPPFLAGS, so the preprocessor's go with the
    # compiler's.
    debian() {
      DEB_HOST_ARCH="${name#deb-}" DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
    }
    CXXFLAGS="$(debian CXXFLAGS) $(debian CPPFLAGS)" LDFLAGS="$(debian LDFLAGS)" \
      MODINV_ARCH="$machine" cmake --workflow --preset package-deb --fresh
  elif [[ "$kind" == web ]]; then
    # One file, made by the build itself rather than by CPack.
    cmake --workflow --preset package-web --fresh
    mkdir -p dist && cp "build-package-web/web/$file" dist/
  else
    MODINV_ARCH="$machine" cmake --workflow --preset "package-$kind" --fresh
  fi
  [[ -e "dist/$file" ]] || { echo "make-packages.sh: $file was not made" >&2; exit 1; }
  echo "== $file: made in $((SECONDS - started)) s"
done
rm -rf dist/_CPack_Packages

(
  cd dist
  shopt -s nullglob
  mapfile -t made < <(printf '%s\n' modinv_*.deb modinv-*.rpm modinv-*-linux-*.tar.gz \
    modinv-*-windows-*.zip modinv-*-web.html | LC_ALL=C sort)
  sha256sum "${made[@]}" >SHA256SUMS
)
ls -l dist
cat dist/SHA256SUMS
