"""The zip for each Windows machine of packaging/machines.json's windows,
modinv-VERSION-windows-M.zip: modinv.exe, cross-built with mingw-w64 and
linked statically, so that it needs nothing beside Windows' own DLLs, with a
README and the copyright file, CR LF, in one folder of the zip's name. Its
program is read with pefile and run under wine, for qemu has no Windows."""

import zipfile

from . import BUILDS, SOURCE_DIR, Kind, Package
from . import machines as table
from .make import in_name_order
from .checks import output_of

KIND = Kind(
    name="windows",
    members=("COPYRIGHT.txt", "README.txt", "modinv.exe"),
    program="modinv.exe",
    copyright="COPYRIGHT.txt",
    line_ends=b"\r\n",
)
WINDOWS_DLLS = ("kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ws2_32.dll")


def packages(version, machines):
    """One zip for each Windows machine (the Linux `machines` are not its)."""
    return [
        Package(f"windows-{row['machine']}", "windows", row["machine"], f"{top(version, row)}.zip")
        for row in table("windows")
    ]


def top(version, row):
    return f"modinv-{version}-windows-{row['machine']}"


def build_folder(package):
    return BUILDS / f"build-package-windows-{package.machine}"


def make_needs(package):
    return [f"g++-mingw-w64-{package.row['debian']}"]


def check_needs(package):
    return [package.row["wine"], f"binutils-mingw-w64-{package.row['debian']}"]


def make(package, run):
    run(
        ["cmake", "--workflow", "--preset", "package-windows", "--fresh"],
        MODINV_ARCH=package.machine,
    )
    in_name_order(SOURCE_DIR / "dist" / package.file)


def contents(path, work):
    """Its files by their names in its folder."""
    folder = path.name[: -len(".zip")]
    with zipfile.ZipFile(path) as archive:
        return {
            entry.filename[len(folder) + 1 :]: archive.read(entry)
            for entry in archive.infolist()
            if not entry.is_dir() and entry.filename.startswith(f"{folder}/")
        }


def portable_executable(program):
    import pefile

    return pefile.PE(str(program))


def coff_symbols(triplet):
    """The names in a Windows object's symbol table, as mingw's nm lists them."""

    def symbols(path):
        return {line.split()[-1] for line in output_of([f"{triplet}-nm", path]).splitlines()}

    return symbols
