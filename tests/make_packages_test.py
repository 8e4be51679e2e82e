"""Checks that make-packages.sh, where a package cannot be made, says so in
one line, with no traceback, and leaves dist/ as it was: in a copy of the
sources with packages of an earlier run in its dist/, the page without its
node modules, and an archive whose build fails to configure.

Usage: make_packages_test.py
Exits 77 (skipped) where making the archive needs a Debian package that is
not installed here.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SOURCES = pathlib.Path(__file__).resolve().parent.parent
NOT_IN_A_CLONE = shutil.ignore_patterns(
    ".git", "build", "build-*", "dist", "__pycache__", "node_modules"
)
EARLIER_RUN = {"SHA256SUMS": "0" * 64 + "  modinv-0.9.0-web.html\n", "modinv-0.9.0-web.html": "<p>"}


def make_packages(copy, name):
    return subprocess.run(
        ["bash", "packaging/make-packages.sh", name],
        cwd=copy,
        capture_output=True,
        text=True,
        timeout=600,
        env={**os.environ, "SOURCE_DATE_EPOCH": "1700000000"},
    )


def dist_of(copy):
    dist = copy / "dist"
    return {path.name: path.read_text() for path in dist.iterdir()} if dist.exists() else {}


def check(copy, name, status, line_starts):
    made = make_packages(copy, name)
    last = made.stderr.strip().splitlines()[-1:] or [""]
    problems = []
    if made.returncode != status:
        problems.append(f"status {made.returncode}, expected {status}")
    if not last[0].startswith(line_starts):
        problems.append(f"its last line {last[0]!r} does not start {line_starts!r}")
    if "Traceback" in made.stderr + made.stdout:
        problems.append("it printed a traceback")
    if dist_of(copy) != EARLIER_RUN:
        problems.append(f"dist/ holds {sorted(dist_of(copy))}, not the earlier run's")
    leftovers = [path.name for path in copy.iterdir() if path.name.startswith(".dist-before-")]
    if leftovers:
        problems.append(f"it left {leftovers}")
    said = "; ".join(problems) if problems else f"status {status}, {last[0]!r}"
    print(f"{'FAILED' if problems else 'ok'}: make-packages.sh {name}: {said}")
    return not problems


def main():
    with tempfile.TemporaryDirectory(prefix="modinv-make-") as scratch:
        copy = pathlib.Path(scratch) / "modinv"
        shutil.copytree(SOURCES, copy, ignore=NOT_IN_A_CLONE)
        (copy / "dist").mkdir()
        for name, text in EARLIER_RUN.items():
            (copy / "dist" / name).write_text(text)
        passed = check(copy, "web", 2, "make-packages: first install ")
        cmake_lists = copy / "CMakeLists.txt"
        cmake_lists.write_text(cmake_lists.read_text() + "\nmessage(FATAL_ERROR broken)\n")
        lacking = subprocess.run(
            [
                "bash",
                "-c",
                "dpkg-query -W $(PYTHONPATH=packaging python3 -m release needs make linux-x86_64)",
            ],
            cwd=copy,
            capture_output=True,
        )
        if lacking.returncode != 0:
            print(f"skipped the archive: {lacking.stderr.decode(errors='replace').strip()}")
            return 77 if passed else 1
        passed = check(copy, "linux-x86_64", 1, "make-packages: modinv-") and passed
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
