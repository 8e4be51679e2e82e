"""Usage (packaging/ on PYTHONPATH, as make-packages.sh and .ci/run run it):

  python3 -m release machines COLUMN...  each machine's columns, '|' between them
  python3 -m release packages            each package as "NAME MACHINE FILE"
                                         (MACHINE is - for Windows and the page)
  python3 -m release version             the version of CMakeLists.txt's project()
  python3 -m release needs make|check [NAME...]
                                         the Debian packages that making or checking
                                         those packages (all unless named) needs here
  python3 -m release make [NAME...]      makes them (make-packages.sh)
  python3 -m release check [FOLDER] [PYTEST OPTION...]
                                         checks the packages in FOLDER (dist/), every
                                         check of every package a test: -k deb-arm64,
                                         -k known_answers, --partial, --seed N
  python3 -m release breakages [FOLDER] [PYTEST OPTION...]
                                         requires the check to fail on broken copies
                                         of FOLDER's packages, naming each

A NAME is a package's (linux-x86_64, deb-arm64, windows, web) or a kind's,
for every package of it (linux, deb, rpm).
"""

import os
import pathlib
import subprocess
import sys

from . import KINDS, SOURCE_DIR, machines, needs, packages, version

HERE = pathlib.Path(__file__).resolve().parent
# Every module whose tests the check runs: the folder's, the programs' and
# each kind's.
GATE = ["folder", "programs", "dynamic", *KINDS]


def chosen(names):
    """The packages that the names choose, or all of them; None if a name
    chooses none."""
    every = packages()
    if not names:
        return every
    picked = []
    for name in names:
        matching = [p for p in every if name in (p.name, p.kind)]
        if not matching:
            known = " ".join(p.name for p in every)
            print(f"make-packages: no package '{name}'; the packages are: {known}", file=sys.stderr)
            return None
        picked += [p for p in matching if p not in picked]
    return picked


def missing(debian_packages):
    return [
        name
        for name in debian_packages
        if "ok installed"
        not in subprocess.run(
            ["dpkg-query", "-W", "-f=${Status}", name], capture_output=True, text=True
        ).stdout
    ]


def folder_and_options(arguments):
    """The folder of packages, given first or dist/, and pytest's options."""
    if arguments and not arguments[0].startswith("-"):
        return pathlib.Path(arguments[0]).resolve(), arguments[1:]
    return SOURCE_DIR / "dist", arguments


def pytest(modules, folder, options):
    """pytest on those modules of this package, on the packages in `folder`."""
    command = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "--rootdir", HERE]
    command += [f"--packages={folder}", "-rfEs", "--tb=short"]
    command += [str(HERE / f"{module}.py") for module in modules] + options
    env = {**os.environ, "PYTHONPATH": str(HERE.parent), "PYTHONDONTWRITEBYTECODE": "1"}
    return subprocess.run(command, env=env).returncode


def workers(folder):
    """As many pytest-xdist workers as there are cores, or packages to give
    them: each package's tests run in one worker (--dist loadgroup)."""
    present = [p for p in packages() if (folder / p.file).exists()]
    count = min(len(os.sched_getaffinity(0)), len(present))
    return ["-n", str(count), "--dist", "loadgroup"] if count > 1 else ["-n", "0"]


def main(arguments):
    command, rest = (arguments[0], arguments[1:]) if arguments else ("", [])
    if command == "machines" and rest:
        for row in machines():
            print("|".join("-" if row[c] is None else str(row[c]) for c in rest))
    elif command == "version" and not rest:
        print(version())
    elif command == "packages" and not rest:
        for package in packages():
            print(package.name, package.machine, package.file)
    elif command == "needs" and rest[:1] in (["make"], ["check"]):
        picked = chosen(rest[1:])
        if picked is None:
            return 2
        print(" ".join(needs(rest[0], picked)))
    elif command == "make":
        picked = chosen(rest)
        if picked is None:
            return 2
        lacking = missing(needs("make", picked))
        if lacking:
            print(
                f"make-packages: first install the Debian packages {' '.join(lacking)}"
                " (docs/packaging.md#what-making-and-checking-them-needs shows how)",
                file=sys.stderr,
            )
            return 2
        from .make import make

        make(picked, everything=not rest)
    elif command in ("check", "breakages"):
        folder, options = folder_and_options(rest)
        if not any(option.startswith("-n") for option in options):
            # Each breakage runs a check of its own, so they go to every core.
            cores = str(len(os.sched_getaffinity(0)))
            options = (workers(folder) if command == "check" else ["-n", cores]) + options
        return pytest(GATE if command == "check" else ["breakages"], folder, options)
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 0


sys.exit(main(sys.argv[1:]))
