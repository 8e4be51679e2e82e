"""The zip for Windows, modinv-VERSION-windows-x86_64.zip: modinv.exe,
cross-built with mingw-w64 and linked statically, so that it needs nothing
beside Windows' own DLLs, with a README and the copyright file, CR LF, in
one folder of the zip's name. Its program is read with pefile and run under
wine, for qemu has no Windows."""

import zipfile

from . import BUILDS, SOURCE_DIR, Kind, Package
from .make import in_name_order
from .checks import output_of

KIND = Kind(
    name="windows", members=("COPYRIGHT.txt", "README.txt", "modinv.exe"), program="modinv.exe"
)
WINDOWS_DLLS = ("kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "ws2_32.dll")
BUILD = BUILDS / "build-package-windows"


def packages(version, machines):
    return [Package("windows", "windows", "-", f"modinv-{version}-windows-x86_64.zip")]


def make_needs(package):
    return ["g++-mingw-w64-x86-64"]


def check_needs(package):
    return ["wine", "binutils-mingw-w64-x86-64"]


def make(package, run):
    run(["cmake", "--workflow", "--preset", "package-windows", "--fresh"])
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


def coff_symbols(path):
    """The names in a Windows object's symbol table, as mingw's nm lists them."""
    return {line.split()[-1] for line in output_of(["x86_64-w64-mingw32-nm", path]).splitlines()}
