"""The zip for Windows, modinv-VERSION-windows-x86_64.zip: modinv.exe,
cross-built with mingw-w64 and linked statically, so that it needs nothing
beside Windows' own DLLs, with a README and the copyright file, CR LF, in
one folder of the zip's name. Its program is read with pefile and run under
wine, for qemu has no Windows."""

import zipfile

from . import BUILDS, SOURCE_DIR, Package
from .make import in_name_order
from .checks import (
    Fault,
    as_rendered,
    built,
    filled_in,
    inside,
    known_answers,
    once_each,
    output_of,
    pause_waits,
    plain,
    protector_compiled_in,
    readme_heading,
    same,
    same_copyright,
    transcripts,
)

PROGRAM = "modinv.exe"
MEMBERS = ["COPYRIGHT.txt", "README.txt", PROGRAM]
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


def test_member_kinds(path):
    """Every entry a file or folder inside the zip's folder, once, none
    world-writable."""
    folder = path.name[: -len(".zip")]
    with zipfile.ZipFile(path) as archive:
        entries = archive.infolist()
    for entry in entries:
        inside(entry.filename, folder)
        mode = entry.external_attr >> 16
        if mode:
            plain(entry.filename, mode)
        if mode & 0o002:
            raise Fault(f"{entry.filename}: {mode & 0o7777:04o}")
    once_each([entry.filename.rstrip("/") for entry in entries])


def portable_executable(program):
    import pefile

    return pefile.PE(str(program))


def test_members(files):
    same(sorted(files), MEMBERS)


def test_filled_in(files):
    filled_in({name: files[name] for name in ("README.txt", "COPYRIGHT.txt")})


def test_readme(files, version):
    readme_heading(files["README.txt"], f"modinv {version} for Windows (x86-64)", b"\r\n")
    as_rendered("README.txt", files["README.txt"], BUILD / "packaging" / "README.txt")


def test_copyright(files):
    same_copyright(files["COPYRIGHT.txt"], b"\r\n")


def test_machine(program):
    import pefile

    same(
        pefile.MACHINE_TYPE.get(portable_executable(program).FILE_HEADER.Machine),
        "IMAGE_FILE_MACHINE_AMD64",
    )


def test_console_program(program):
    """A console program, which opens a console when double-clicked."""
    import pefile

    subsystem = portable_executable(program).OPTIONAL_HEADER.Subsystem
    same(pefile.SUBSYSTEM_TYPE.get(subsystem), "IMAGE_SUBSYSTEM_WINDOWS_CUI")


def test_aslr_and_nx(program):
    header = portable_executable(program).OPTIONAL_HEADER
    for name in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"):
        if not getattr(header, f"IMAGE_DLLCHARACTERISTICS_{name}"):
            raise Fault(f"its DllCharacteristics lack {name}")


def test_windows_dlls_only(program):
    """It imports from Windows' own DLLs alone: no libstdc++-6.dll."""
    pe = portable_executable(program)
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        if entry.dll.decode().lower() not in WINDOWS_DLLS:
            raise Fault(f"it imports {entry.dll.decode()}")


def test_the_very_program_of_its_build(program, work):
    """Its bytes are its build's, once stripped, whose objects then show the
    stack protector. The linker and strip stamp a PE file with
    SOURCE_DATE_EPOCH, which the shipped program's file header gives."""
    build_program = built(BUILD / "src" / PROGRAM)
    stamp = portable_executable(program).FILE_HEADER.TimeDateStamp
    stripped = work / "built.exe"
    output_of(
        [
            "env",
            f"SOURCE_DATE_EPOCH={stamp}",
            "x86_64-w64-mingw32-strip",
            "-o",
            stripped,
            build_program,
        ]
    )
    if stripped.read_bytes() != program.read_bytes():
        raise Fault(f"it differs from {build_program}, stripped")
    protector_compiled_in(BUILD, coff_symbols)


def coff_symbols(path):
    """The names in a Windows object's symbol table, as mingw's nm lists them."""
    return {line.split()[-1] for line in output_of(["x86_64-w64-mingw32-nm", path]).splitlines()}


def test_transcripts(wine, program):
    transcripts([*wine, str(program)], crlf=True)


def test_known_answers(wine, program, seed):
    known_answers([*wine, str(program)], seed)


def test_pause_waits(wine, program):
    pause_waits([*wine, str(program)])
