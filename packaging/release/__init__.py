"""What a release of modinv is: the Linux and Windows machines of
packaging/machines.json and every package that it holds, each of a kind that
one module of this package says all about: its file's name, the Debian
packages that making and checking it need, how it is made and what is
checked in it.

    linux    modinv-VERSION-linux-M.tar.gz   static, hardened, for any Linux on M
    deb      modinv_VERSION_D.deb            linked as Debian links, with Debian's flags
    rpm      modinv-VERSION-1.R.rpm          linked dynamically, hardened
    windows  modinv-VERSION-windows-M.zip    cross-built with mingw-w64, static
    web      modinv-VERSION-web.html             the page, built with emscripten

Run as `python3 -m release` with packaging/ on PYTHONPATH; __main__ says how.
"""

import importlib
import json
import os
import pathlib
import platform
import re
from dataclasses import dataclass

SOURCE_DIR = pathlib.Path(__file__).resolve().parent.parent.parent
TABLE = SOURCE_DIR / "packaging" / "machines.json"
HOST = platform.machine()
# Where the builds that made the packages are: beside the sources, where
# make-packages.sh leaves them, unless MODINV_BUILDS names another folder.
BUILDS = pathlib.Path(os.environ.get("MODINV_BUILDS", SOURCE_DIR))
# The kinds in the order that the release lists and makes them.
KINDS = ["linux", "deb", "rpm", "windows", "web"]


def machines(table="machines"):
    """The table's machines, each a dict from column name to value: the Linux
    ones, or with table="windows" the Windows ones."""
    return json.loads(TABLE.read_text())[table]


def machine(name, table="machines"):
    for row in machines(table):
        if row["machine"] == name:
            return row
    raise KeyError(f"no machine {name} in {TABLE}'s {table}")


def version():
    text = (SOURCE_DIR / "CMakeLists.txt").read_text()
    return re.search(r"^project\(modinv VERSION ([0-9.]+)", text, re.MULTILINE).group(1)


def version_in(file_name):
    """The version that a package's file name gives."""
    return re.match(r"modinv[-_]([0-9.]+)[-_.]", file_name).group(1)


@dataclass(frozen=True)
class Package:
    name: str  # what the release calls it: linux-M, deb-D, rpm-R, windows-M, web
    kind: str  # the module that says all about it
    machine: str  # its machine in the table, or - for the page
    file: str

    @property
    def row(self):
        """Its machine's row: of the Windows machines for a zip, else of the Linux ones."""
        if self.machine == "-":
            return None
        return machine(self.machine, "windows" if self.kind == "windows" else "machines")

    @property
    def foreign(self):
        """The table's row for its Linux machine where that is not this one."""
        return self.row if self.kind != "windows" and self.machine not in ("-", HOST) else None


@dataclass(frozen=True)
class Kind:
    """What a kind of package is, as its module declares it in KIND: the
    tests of the check read these, and its functions (packages(),
    make_needs(), check_needs(), make(), contents()) make and unpack it."""

    name: str
    members: tuple  # the files that it holds, by their names in it, in order
    program: str  # its program, among them
    manual: str = None  # its manual page, where it has one
    copyright: str = None  # its copy of packaging/copyright, where it has one
    line_ends: bytes = b"\n"  # the ends of its texts' lines
    linking: str = None  # "static" or "dynamic" for an ELF program, as the table's machine runs it


def kind(name):
    return importlib.import_module(f"{__name__}.{name}")


def packages():
    v = version()
    return [package for name in KINDS for package in kind(name).packages(v, machines())]


# What every making and every check needs, beside what each kind needs.
MAKE_NEEDS = ["cmake", "make", "g++", "git", "gzip", "python3"]
# Debian's Python runs the check, with pytest, pyelftools, pefile,
# python3-debian (which reads changelogs and copyright files) and pexpect.
CHECK_NEEDS = [
    "python3",
    "python3-pytest",
    "python3-pytest-xdist",
    "python3-pyelftools",
    "python3-pefile",
    "python3-debian",
    "python3-pexpect",
    "binutils",
    "file",
]


def needs(what, chosen):
    """The Debian packages that making (what="make") or checking the chosen
    packages needs on this machine, in order, each once."""
    found = list(MAKE_NEEDS if what == "make" else CHECK_NEEDS)
    for package in chosen:
        found += getattr(kind(package.kind), f"{what}_needs")(package)
    return list(dict.fromkeys(found))
