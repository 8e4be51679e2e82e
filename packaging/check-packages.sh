#!/usr/bin/env bash
# Checks every package in a folder (dist/ by default), as make-packages.sh
# leaves it: that SHA256SUMS lists each package with its right sum; and for
# each package, that it is one that make-packages.sh makes, for the machine of
# packaging/architectures.txt that its name gives, holds what it should, is
# hardened as the machine's C library allows, passes lintian or rpmlint as the
# packages always have, and that its program gives every transcript case of
# tests/transcripts/, under qemu-user where it is for another machine. The stack protector is
# checked in the objects of the build that made the package, which
# make-packages.sh leaves beside the sources.
#
# Usage: check-packages.sh [FOLDER]
# Exits 1 after naming, on standard output, each package and check at fault.
set -uo pipefail
folder="$(realpath "${1:-dist}")"
cd "$(dirname "$0")/.."
source packaging/architectures.sh

host_machine="$(uname -m)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# The row of packaging/architectures.txt for a machine, into the variables
# machine .. words.
find_machine() {
  IFS='|' read -r machine triplet qemu elf static_pie deb rpm words \
    < <(architecture_rows | awk -F '|' -v machine="$1" '$1 == machine')
}

# Runs one check of $package; when it fails, names the package and the check,
# with what the check printed.
check() {
  local what="$1"
  shift
  if "$@" >"$work/output" 2>&1; then
    echo "  ok: $what"
  else
    echo "check-packages: $package: $what"
    sed 's/^/    /' "$work/output"
    return 1
  fi
}

# The checks, each a command that fails with a reason.
has_line() { grep -qxF -- "$2" <<<"$1" || { echo "expected '$2' in:"; echo "$1"; return 1; }; }
same() { [[ "$1" == "$2" ]] || { echo "expected: $2"; echo "found:    $1"; return 1; }; }

machine_is() {
  has_line "$(readelf --file-header "$1" | sed -n 's/^ *Machine: *//p')" "$elf"
}

stack_not_executable() {
  readelf --program-headers --wide "$1" | grep -qE 'GNU_STACK .* RW +0x' ||
    { echo "the stack is executable"; return 1; }
}

# hardening-check's verdicts that a dynamically linked program must have. Its
# status counts checks that do not apply here, such as Fortify, so its verdicts
# are read.
dynamic_hardened() {
  local report verdict
  report="$(hardening-check "$1" 2>/dev/null)"
  echo "$report"
  for verdict in "Position Independent Executable" "Stack protected" "Read-only relocations" \
                 "Immediate binding"; do
    grep -qE "^ $verdict: yes" <<<"$report" || { echo "$verdict is not yes"; return 1; }
  done
}

# hardening-check cannot read a static program; readelf shows it. Where the C
# library can start one, it is static-pie: position-independent, relocated at
# start-up, and then read-only (full RELRO, BIND_NOW). Elsewhere it is at a
# fixed address (EXEC), with RELRO.
static_hardened() {
  local headers
  headers="$(readelf --file-header --program-headers --dynamic --wide "$1")"
  if grep -qE 'INTERP|\(NEEDED\)' <<<"$headers"; then
    echo "it needs an interpreter or a library"; return 1
  fi
  grep -qE 'GNU_RELRO' <<<"$headers" || { echo "no RELRO"; return 1; }
  if [[ "$static_pie" == yes ]]; then
    grep -qE 'Type: +DYN ' <<<"$headers" || { echo "not position-independent"; return 1; }
    grep -qE '\(FLAGS\) +BIND_NOW' <<<"$headers" || { echo "no immediate binding"; return 1; }
    grep -qE 'Flags: NOW PIE' <<<"$headers" || { echo "not flagged PIE"; return 1; }
  else
    grep -qE 'Type: +EXEC ' <<<"$headers" || { echo "not a program at a fixed address"; return 1; }
  fi
}

# The objects of our own code, in the build that made the package, call the
# stack protector's failure handler. (In a static program glibc's own code
# would have it anyway.)
protector_compiled_in() {
  local build="$1" symbols="$2" object
  for object in "$build"/src/CMakeFiles/*.dir/*.o "$build"/src/CMakeFiles/*.dir/*.obj; do
    [[ -e "$object" ]] || continue
    if $symbols "$object" | grep -q __stack_chk_fail; then
      echo "in $object among others"
      return 0
    fi
  done
  echo "no object of ours in $build has the stack protector (make-packages.sh leaves that build)"
  return 1
}

# The program gives every transcript case, run by the command given after
# run_transcript.py's options (--crlf, or none: "").
passes_transcripts() {
  local options="$1" case status=0
  shift
  for case in tests/transcripts/*.case; do
    # shellcheck disable=SC2086  # the options are words
    python3 tests/run_transcript.py $options "$case" "$@" || { echo "in $case"; status=1; }
  done
  return $status
}

# How the program of a package for $machine runs here: natively on this
# machine, under qemu-user elsewhere, with the cross C library where it is
# linked dynamically.
runner() {
  [[ "$machine" == "$host_machine" ]] && return
  if [[ "$1" == dynamic ]]; then echo "$qemu -L /usr/$triplet"; else echo "$qemu"; fi
}

program_checks() {
  local program="$1" linking="$2"
  echo "  its program: $(stat --format=%s "$program") bytes"
  check "its program is for $machine ($elf)" machine_is "$program" || return 1
  if [[ "$linking" == dynamic ]]; then
    check "hardened: PIE, stack protector, full RELRO, immediate binding" \
      dynamic_hardened "$program" || return 1
  else
    check "self-contained and hardened (static-pie: $static_pie)" static_hardened "$program" ||
      return 1
  fi
  check "the stack is not executable" stack_not_executable "$program" || return 1
  # shellcheck disable=SC2046  # the runner is words
  check "every transcript case" passes_transcripts "" $(runner "$linking") "$program"
}

check_deb() {
  local name="$1"
  check "Architecture is $deb" \
    same "$(dpkg-deb --field "$folder/$name" Architecture)" "$deb" || return 1
  check "depends on the C and C++ libraries" \
    grep -qE '^libc6 \(>= [0-9.]+\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= [0-9.]+\)$' \
    <<<"$(dpkg-deb --field "$folder/$name" Depends)" || return 1
  check "lintian: no error, no warning" lintian --fail-on error,warning "$folder/$name" || return 1
  dpkg-deb -x "$folder/$name" "$work/unpacked"
  check "it holds the program, its page, copyright and changelog" same \
    "$(cd "$work/unpacked" && find . -type f | sort)" "./usr/bin/modinv
./usr/share/doc/modinv/changelog.gz
./usr/share/doc/modinv/copyright
./usr/share/man/man1/modinv.1.gz" || return 1
  program_checks "$work/unpacked/usr/bin/modinv" dynamic
}

# rpmlint's findings that are left on purpose, each with its reason in
# docs/packaging.md; any other warning or error fails.
rpmlint_clean() {
  local report allowed='no-signature|no-url-tag|invalid-license|no-manual-page-for-binary|manpage-not-compressed'
  report="$(rpmlint "$1" 2>&1)"
  echo "$report"
  if grep -E '^modinv[^ ]*: [EW]: ' <<<"$report" | grep -vE ": [EW]: ($allowed)( |$)"; then
    return 1
  fi
  grep -qE '^ *1 packages and 0 specfiles checked' <<<"$report"
}

check_rpm() {
  local name="$1"
  check "ARCH is $rpm" same "$(rpm -qp --queryformat '%{ARCH}' "$folder/$name" 2>/dev/null)" \
    "$rpm" || return 1
  check "its digests" rpm -K "$folder/$name" || return 1
  check "rpmlint: nothing but what is left on purpose" rpmlint_clean "$folder/$name" || return 1
  check "it holds the program, its page and its licence file" same \
    "$(rpm -qpl "$folder/$name" 2>/dev/null)" "/usr/bin/modinv
/usr/share/licenses/modinv
/usr/share/licenses/modinv/copyright
/usr/share/man/man1/modinv.1.gz" || return 1
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && rpm2cpio "$folder/$name" | cpio -idm --quiet)
  program_checks "$work/unpacked/usr/bin/modinv" dynamic
}

check_archive() {
  local name="$1" top="${1%.tar.gz}" version
  version="${top#modinv-}" version="${version%-linux-"$machine"}"
  mkdir "$work/unpacked"
  tar -xzf "$folder/$name" -C "$work/unpacked"
  check "it holds the program, its page, README and COPYRIGHT" same \
    "$(cd "$work/unpacked" && find . -type f | sort)" "./$top/COPYRIGHT
./$top/README
./$top/bin/modinv
./$top/share/man/man1/modinv.1.gz" || return 1
  check "its README is for Linux ($words), with LF line ends" same \
    "$(head -n 1 "$work/unpacked/$top/README"; cat "$work/unpacked/$top/"{README,COPYRIGHT} | tr -cd '\r' | wc -c)" \
    "modinv $version for Linux ($words)
0" || return 1
  check "the stack protector, in our code" \
    protector_compiled_in "build-package-linux-$machine" "readelf --symbols --wide" || return 1
  program_checks "$work/unpacked/$top/bin/modinv" static
}

# It needs no DLL beside it: it imports only from Windows itself.
windows_imports_only() {
  local imports
  imports="$(sed -n 's/^\s*DLL Name: //p' <<<"$1")"
  echo "imports:" $imports
  ! grep -viqE '^(kernel32|msvcrt|user32|advapi32|ws2_32)\.dll$' <<<"$imports"
}

has_characteristics() {
  local pe="$1" characteristic
  for characteristic in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$characteristic" <<<"$pe" || { echo "modinv.exe lacks $characteristic"; return 1; }
  done
}

every_line_crlf() { ! grep -v $'\r$' "$@"; }

check_zip() {
  local name="$1" top="${1%.zip}" pe
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$folder/$name")
  check "it holds modinv.exe, README.txt and COPYRIGHT.txt" same \
    "$(cd "$work/unpacked" && find . -type f | sort)" "./$top/COPYRIGHT.txt
./$top/README.txt
./$top/modinv.exe" || return 1
  pe="$(x86_64-w64-mingw32-objdump -p "$work/unpacked/$top/modinv.exe")"
  check "x86-64 Windows" grep -q 'file format pei-x86-64' <<<"$pe" || return 1
  check "ASLR and NX: DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT" has_characteristics "$pe" ||
    return 1
  check "it imports only from Windows' own DLLs" windows_imports_only "$pe" || return 1
  check "the stack protector, in our code" \
    protector_compiled_in build-package-windows x86_64-w64-mingw32-nm || return 1
  echo "  its program: $(stat --format=%s "$work/unpacked/$top/modinv.exe") bytes"
  check "CR LF line ends in its text files" \
    every_line_crlf "$work/unpacked/$top/"{README.txt,COPYRIGHT.txt} || return 1
  check "every transcript case, under wine" passes_transcripts --crlf \
    env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= wine "$work/unpacked/$top/modinv.exe"
}

# The page's own tests (tests/page_test.py) on the shipped file, in headless
# Chromium: the typeable transcript cases and the page's behaviour, each
# screen compared with what a terminal shows of the program of this machine's
# archive, which must be in the folder too.
page_passes() {
  local mode="$1" page="$2" reference="$3" python
  for python in python3 /usr/bin/python3; do
    if "$python" -c 'import selenium' 2>/dev/null; then
      # shellcheck disable=SC2046  # every case file
      "$python" tests/page_test.py "$mode" "$page" "$reference" \
        $([[ "$mode" == transcripts ]] && echo tests/transcripts/*.case)
      return
    fi
  done
  echo "no Python here has Selenium (Debian: python3-selenium)"
  return 1
}

check_web() {
  local name="$1" version="${1#modinv-}" archive
  version="${version%-web.html}"
  archive="modinv-$version-linux-$host_machine"
  check "the program of $archive.tar.gz, for what a terminal shows" \
    tar -xzf "$folder/$archive.tar.gz" -C "$work" "$archive/bin/modinv" || return 1
  check "every typeable transcript case, in Chromium" \
    page_passes transcripts "$folder/$name" "$work/$archive/bin/modinv" || return 1
  check "Ctrl-D, run again, pasted lines, nothing requested or kept, in Chromium" \
    page_passes behaviour "$folder/$name" "$work/$archive/bin/modinv"
}

# Every check of one package, in a scratch folder of its own.
check_package() {
  package="$1" work="$work/$1" status=0
  mkdir "$work"
  echo "== $package: $(stat --format=%s "$folder/$package") bytes"
  if [[ " ${listed[*]} " != *" $package "* ]]; then
    check "listed in SHA256SUMS" false
  else
    check "its sum in SHA256SUMS" \
      sh -c 'cd "$1" && grep -F "  $2" SHA256SUMS | sha256sum --check --strict' - "$folder" "$package"
  fi || status=1
  local name machine
  read -r name machine _ < <(grep -E " ${package//./[.]}\$" <<<"$known")
  if [[ -z "$name" ]]; then
    check "a package that make-packages.sh makes" false
    return 1
  fi
  [[ "$machine" == - ]] || find_machine "$machine"
  case "$name" in
    deb-*) check_deb "$package" ;;
    rpm-*) check_rpm "$package" ;;
    linux-*) check_archive "$package" ;;
    windows) check_zip "$package" ;;
    web) check_web "$package" ;;
  esac || status=1
  return $status
}

[[ -d "$folder" ]] || { echo "check-packages: no folder $folder"; exit 1; }
# Every package there is: its name, its machine and its file.
known="$(bash packaging/make-packages.sh --list)"
mapfile -t listed < <(sed 's/^[0-9a-f]\{64\}  //' "$folder/SHA256SUMS" 2>/dev/null)
mapfile -t packages < <(cd "$folder" && ls | grep -vx SHA256SUMS)
# The packages are checked side by side, for much of the time goes in waiting
# for qemu and wine to start; their reports are shown in order.
pids=()
for package in "${packages[@]}"; do
  check_package "$package" >"$work/$package.log" 2>&1 &
  pids+=($!)
done
for index in "${!packages[@]}"; do
  wait "${pids[$index]}" || ((failures += 1))
  cat "$work/${packages[$index]}.log"
done
for package in "${listed[@]}"; do
  [[ -e "$folder/$package" ]] || {
    check "in the folder, as SHA256SUMS lists it" false
    ((failures += 1))
  }
done

if ((failures)); then
  echo "check-packages: $failures packages failed"
  exit 1
fi
echo "check-packages: every package passed"
