#!/usr/bin/env bash
# Makes the packages in dist/, each from a fresh build of its own, and
# dist/SHA256SUMS over every package there: packaging/release says what each
# kind of package is and how it is made (python3 -m release, with packaging/
# on PYTHONPATH).
#
# Usage: make-packages.sh [NAME]...
#        make-packages.sh --list
# A NAME is a package's (linux-x86_64, deb-arm64, rpm-aarch64, windows, web)
# or a kind's, for every package of it (linux, deb, rpm). With no argument it
# makes every package in an empty dist/; with arguments it makes those and
# leaves the other packages in dist/ alone. --list prints, for every package,
# its name, its machine (- for Windows and the page) and its file, and makes
# none.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v python3 >/dev/null || {
  echo "make-packages.sh: first install the Debian package python3" >&2
  exit 2
}
if [[ "${1:-}" == --list ]]; then
  exec env PYTHONPATH=packaging python3 -m release packages
fi
exec env PYTHONPATH=packaging python3 -m release make "$@"
