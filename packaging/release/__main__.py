"""The release's commands, run as `python3 -m release COMMAND` with packaging/
on PYTHONPATH, as make-packages.sh and .ci/run run them: `--help` lists
them, and `COMMAND --help` says what each takes."""

import argparse
import os
import pathlib
import subprocess
import sys
import tempfile

from . import KINDS, SOURCE_DIR, kind, machines, needs, packages, version

HERE = pathlib.Path(__file__).resolve().parent
# Every module whose tests the check runs: the folder's, the programs' and
# each kind's.
GATE = ["test_folder", "test_programs", "test_dynamic", *(f"test_{name}" for name in KINDS)]
# XDG's folders, each as the default under HOME that it stands for.
XDG_FOLDERS = {
    "CACHE": ".cache",
    "CONFIG": ".config",
    "DATA": ".local/share",
    "STATE": ".local/state",
}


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


def make_lacks(package):
    """What making the package needs that is no Debian package, as its kind says."""
    lacks = getattr(kind(package.kind), "make_lacks", None)
    return lacks(package) if lacks else []


def folder_and_options(arguments):
    """The folder of packages, given first or dist/, and pytest's options."""
    if arguments and not arguments[0].startswith("-"):
        return pathlib.Path(arguments[0]).resolve(), arguments[1:]
    return SOURCE_DIR / "dist", arguments


def pytest(modules, folder, options):
    """pytest on those modules of this package, on the packages in `folder`."""
    command = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "--rootdir", HERE]
    command += [f"--packages={folder}", "-rfEs", "--tb=short", "--strict-markers"]
    # pexpect 4.8's own use of threading, which Python 3.11 deprecates.
    command += ["-W", "ignore:setDaemon() is deprecated:DeprecationWarning"]
    command += [str(HERE / f"{module}.py") for module in modules] + options
    # The tools that the check runs write where HOME, XDG's folders and TMPDIR
    # say (rpm its database in ~/.rpmdb, rpmlint its dictionary, the browsers
    # their profiles, WebKit's Mesa its shader cache, which it finds from the
    # user's entry in the password file unless XDG_CACHE_HOME is set, wine its
    # server's folder, lintian and pytest their scratch folders): all of them
    # folders of the check's own, gone when it ends.
    with tempfile.TemporaryDirectory(prefix="modinv-check-") as own:
        home, scratch = pathlib.Path(own, "home"), pathlib.Path(own, "tmp")
        home.mkdir()
        scratch.mkdir()
        env = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
        env.update(HOME=str(home), TMPDIR=str(scratch))
        for name, folder in XDG_FOLDERS.items():
            env[f"XDG_{name}_HOME"] = str(home / folder)
        # packaging/ for this package, tests/ for the tests' own modules (modinv_testing).
        env["PYTHONPATH"] = os.pathsep.join([str(HERE.parent), str(SOURCE_DIR / "tests")])
        env.update(PYTHONDONTWRITEBYTECODE="1")
        try:
            return subprocess.run(command, env=env).returncode
        finally:
            # What a tool left unwritable is removed all the same.
            subprocess.run(["chmod", "-R", "u+rwX", own], stderr=subprocess.DEVNULL)


def workers(folder):
    """As many pytest-xdist workers as there are cores, or packages to give
    them: each package's tests run in one worker (--dist loadgroup)."""
    present = [p for p in packages() if (folder / p.file).exists()]
    count = min(len(os.sched_getaffinity(0)), len(present))
    return ["-n", str(count), "--dist", "loadgroup"] if count > 1 else ["-n", "0"]


def command_line():
    parser = argparse.ArgumentParser(
        prog="python3 -m release",
        description="The packages of a modinv release: what they are, what making and "
        "checking them needs, their making, and their check.",
        epilog="A NAME is a package's (linux-x86_64, deb-arm64, windows, web) or a kind's, "
        "for every package of it (linux, deb, rpm).",
    )
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")
    machines_command = commands.add_parser(
        "machines", help="each Linux machine's columns of packaging/machines.json, '|' between them"
    )
    machines_command.add_argument(
        "--table", default="machines", choices=["machines", "windows"], help="the Windows ones"
    )
    machines_command.add_argument("columns", nargs="+", metavar="COLUMN")
    commands.add_parser("version", help="the version of CMakeLists.txt's project()")
    commands.add_parser("packages", help='each package as "NAME MACHINE FILE" (MACHINE - for none)')
    needs_command = commands.add_parser(
        "needs", help="the Debian packages that making or checking the packages needs here"
    )
    needs_command.add_argument("what", choices=["make", "check"])
    needs_command.add_argument("names", nargs="*", metavar="NAME", help="all unless named")
    make_command = commands.add_parser("make", help="makes them in dist/ (make-packages.sh)")
    make_command.add_argument("names", nargs="*", metavar="NAME", help="all unless named")
    for name, what in (
        ("check", "checks the packages in FOLDER, every check of every package a test"),
        ("breakages", "requires the check to fail on broken copies of FOLDER's packages"),
    ):
        commands.add_parser(
            name,
            help=what,
            usage=f"python3 -m release {name} [FOLDER] [PYTEST OPTION...]",
            description=f"{what}: FOLDER is dist/ unless given, and pytest's options follow "
            "(-k deb-arm64, -k known_answers, --partial, --seed N)",
        )
    return parser


def main(arguments):
    parser = command_line()
    # The check's options are pytest's, which argparse leaves to it.
    given, rest = parser.parse_known_args(arguments)
    if rest and given.command not in ("check", "breakages"):
        parser.error(f"unrecognized arguments: {' '.join(rest)}")
    if given.command == "machines":
        for row in machines(given.table):
            print("|".join("-" if row[c] is None else str(row[c]) for c in given.columns))
    elif given.command == "version":
        print(version())
    elif given.command == "packages":
        for package in packages():
            print(package.name, package.machine, package.file)
    elif given.command == "needs":
        picked = chosen(given.names)
        if picked is None:
            return 2
        print(" ".join(needs(given.what, picked)))
    elif given.command == "make":
        picked = chosen(given.names)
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
        lacks = [what for p in picked for what in make_lacks(p)]
        if lacks:
            print(
                f"make-packages: first install {'; '.join(dict.fromkeys(lacks))}", file=sys.stderr
            )
            return 2
        from .make import make

        return make(picked, everything=not given.names)
    else:
        folder, options = folder_and_options(rest)
        if not any(option.startswith("-n") for option in options):
            # Each breakage runs a check of its own, so they go to every core.
            cores = str(len(os.sched_getaffinity(0)))
            options = (workers(folder) if given.command == "check" else ["-n", cores]) + options
        return pytest(GATE if given.command == "check" else ["test_breakages"], folder, options)
    return 0


sys.exit(main(sys.argv[1:]))
