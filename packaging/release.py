"""What a release of modinv is: the Linux machines of
packaging/architectures.txt, read by column name, and every package that
packaging/make-packages.sh makes, with its name, kind, machine and file.

Usage: release.py machines COLUMN...   each machine's columns, '|' between them
       release.py packages             each package as "NAME MACHINE FILE"
                                       (MACHINE is - for Windows and the page)
       release.py version              the version of CMakeLists.txt's project()
       release.py needs make|check [NAME...]
                                       the Debian packages that making or
                                       checking those packages (all of them
                                       unless named) needs on this machine
"""

import pathlib
import platform
import re
import sys
from dataclasses import dataclass

SOURCE_DIR = pathlib.Path(__file__).resolve().parent.parent
TABLE = SOURCE_DIR / "packaging" / "architectures.txt"


def machines():
    """The table's rows, each a dict from column name to value."""
    lines = [
        line for line in TABLE.read_text().splitlines() if line.strip() and not line.startswith("#")
    ]
    header, *rows = [[cell.strip() for cell in line.split("|")] for line in lines]
    for row in rows:
        if len(row) != len(header):
            raise SystemExit(f"{TABLE}: {len(row)} cells where the header has {len(header)}: {row}")
    return [dict(zip(header, row)) for row in rows]


def machine(name):
    for row in machines():
        if row["machine"] == name:
            return row
    raise KeyError(f"no machine {name} in {TABLE}")


def version():
    text = (SOURCE_DIR / "CMakeLists.txt").read_text()
    return re.search(r"^project\(modinv VERSION ([0-9.]+)", text, re.MULTILINE).group(1)


def version_in(file_name):
    """The version that a package's file name gives."""
    return re.match(r"modinv[-_]([0-9.]+)[-_.]", file_name).group(1)


@dataclass(frozen=True)
class Package:
    name: str  # what make-packages.sh calls it: linux-M, deb-D, rpm-R, windows, web
    kind: str  # linux, deb, rpm, windows or web
    machine: str  # the row's machine, or - for Windows and the page
    file: str


def packages():
    v = version()
    made = []
    for row in machines():
        m = row["machine"]
        made.append(Package(f"linux-{m}", "linux", m, f"modinv-{v}-linux-{m}.tar.gz"))
        if row["deb"] != "-":
            made.append(Package(f"deb-{row['deb']}", "deb", m, f"modinv_{v}_{row['deb']}.deb"))
        if row["rpm"] != "-":
            made.append(Package(f"rpm-{row['rpm']}", "rpm", m, f"modinv-{v}-1.{row['rpm']}.rpm"))
    made.append(Package("windows", "windows", "-", f"modinv-{v}-windows-x86_64.zip"))
    made.append(Package("web", "web", "-", f"modinv-{v}-web.html"))
    return made


def foreign(package):
    """The table's row for a package's machine where that is not this one."""
    if package.machine in ("-", platform.machine()):
        return None
    return machine(package.machine)


# What every making and every check needs, and what each kind needs beside.
MAKE_NEEDS = ["cmake", "make", "g++", "git", "gzip", "python3"]
MAKE_KIND_NEEDS = {
    "deb": ["dpkg-dev", "file"],
    "rpm": ["rpm"],
    "linux": [],
    "windows": ["g++-mingw-w64-x86-64"],
    "web": ["emscripten"],
}
# Debian's Python reads the programs, with pyelftools and pefile.
CHECK_NEEDS = ["python3", "python3-pyelftools", "python3-pefile", "binutils", "file"]
CHECK_KIND_NEEDS = {
    "deb": ["lintian", "devscripts", "qemu-user"],
    "rpm": ["rpm", "rpmlint", "cpio", "devscripts", "qemu-user"],
    "linux": ["qemu-user"],
    "windows": ["wine", "binutils-mingw-w64-x86-64"],
    # The page in every engine: Chromium, WebKit (under Xvfb) and Firefox
    # (Node.js runs puppeteer-core, from npm, for it).
    "web": [
        "chromium",
        "chromium-driver",
        "python3-selenium",
        "webkit2gtk-driver",
        "xvfb",
        "xauth",
        "firefox-esr",
        "nodejs",
    ],
}


def needs(what, chosen):
    """The Debian packages that making (what="make") or checking the chosen
    packages needs on this machine, in order, each once."""
    found = list(MAKE_NEEDS if what == "make" else CHECK_NEEDS)
    for package in chosen:
        found += (MAKE_KIND_NEEDS if what == "make" else CHECK_KIND_NEEDS)[package.kind]
        row = foreign(package)
        if row and package.kind != "windows":
            found.append(f"g++-{row['triplet']}")  # with its C and C++ libraries
            if what == "make" and package.kind == "deb":
                # dpkg-shlibdeps finds the dependencies in the real libraries.
                found += [
                    f"{library}:{row['deb']}" for library in ("libc6", "libstdc++6", "libgcc-s1")
                ]
    return list(dict.fromkeys(found))


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["machines"] and len(arguments) > 1:
        for row in machines():
            print("|".join(row[column] for column in arguments[1:]))
    elif arguments == ["version"]:
        print(version())
    elif arguments == ["packages"]:
        for package in packages():
            print(package.name, package.machine, package.file)
    elif arguments[:1] == ["needs"] and arguments[1:2] in (["make"], ["check"]):
        named = set(arguments[2:])
        chosen = [package for package in packages() if not named or package.name in named]
        print(" ".join(needs(arguments[1], chosen)))
    else:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
