"""The check of each zip for Windows, modinv-VERSION-windows-M.zip: its
members, its texts, and its program, read with pefile and run under wine in
a prefix of the check's own (the fixture `wine`)."""

import time
import zipfile

import pytest

from .checks import (
    as_listed,
    as_rendered,
    built,
    filled_in,
    hardened_objects,
    inside,
    known_answers,
    once_each,
    output_of,
    pause_waits,
    plain,
    promised_hardening,
    readme_heading,
    source_date_epoch,
    transcripts,
)
from .conftest import packages_of
from .windows import KIND, WINDOWS_DLLS, build_folder, coff_symbols, portable_executable

pytestmark = pytest.mark.parametrize("package", packages_of("windows"))


def test_member_kinds(path):
    """Every entry a file or folder inside the zip's folder, once, with
    modes 0755 (the program) and 0644."""
    folder = path.name[: -len(".zip")]
    with zipfile.ZipFile(path) as archive:
        entries = archive.infolist()
    for entry in entries:
        inside(entry.filename, folder)
        mode = entry.external_attr >> 16
        plain(entry.filename, mode)
        wanted = 0o755 if entry.filename == f"{folder}/{KIND.program}" else 0o644
        assert mode & 0o7777 == wanted, f"{entry.filename}: {mode & 0o7777:04o}"
    once_each([entry.filename.rstrip("/") for entry in entries])


def test_members_as_promised(path):
    """Its files, and no folder or other entry beyond them, each of
    SOURCE_DATE_EPOCH's time (UTC, to the two seconds that a zip keeps),
    without extra fields or comments, and no comment of the zip's own."""
    folder = path.name[: -len(".zip")]
    with zipfile.ZipFile(path) as archive:
        entries, comment = archive.infolist(), archive.comment
    assert not comment, f"the zip's comment reads {comment!r}"
    as_listed([entry.filename.rstrip("/")[len(folder) + 1 :] for entry in entries], KIND.members)
    epoch = time.gmtime(source_date_epoch())
    wanted = (*epoch[:5], epoch.tm_sec - epoch.tm_sec % 2)
    for entry in entries:
        assert (
            entry.date_time == wanted
        ), f"{entry.filename}: its time is {entry.date_time}, where SOURCE_DATE_EPOCH is {wanted}"
        assert (
            not entry.extra and not entry.comment
        ), f"{entry.filename}: {entry.extra!r} {entry.comment!r}"


def test_filled_in(files):
    filled_in({name: files[name] for name in ("README.txt", "COPYRIGHT.txt")})


def test_readme(files, version, package, row):
    heading = f"modinv {version} for Windows ({row['words']})"
    readme_heading(files["README.txt"], heading, b"\r\n")
    rendered = build_folder(package) / "packaging" / "README.txt"
    as_rendered("README.txt", files["README.txt"], rendered)


def test_machine(program, row):
    import pefile

    machine = portable_executable(program).FILE_HEADER.Machine
    assert pefile.MACHINE_TYPE.get(machine) == row["pe"]


def test_console_program(program):
    """A console program, which opens a console when double-clicked."""
    import pefile

    subsystem = portable_executable(program).OPTIONAL_HEADER.Subsystem
    assert pefile.SUBSYSTEM_TYPE.get(subsystem) == "IMAGE_SUBSYSTEM_WINDOWS_CUI"


def test_aslr_and_nx(program):
    """ASLR and NX; and a 64-bit program's ASLR over the whole of its space."""
    import pefile

    header = portable_executable(program).OPTIONAL_HEADER
    wide = header.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS
    for name in ("DYNAMIC_BASE", "NX_COMPAT", *(["HIGH_ENTROPY_VA"] if wide else [])):
        flag = getattr(header, f"IMAGE_DLLCHARACTERISTICS_{name}")
        assert flag, f"its DllCharacteristics lack {name}"


def test_windows_dlls_only(program):
    """It imports from Windows' own DLLs alone: no libstdc++-6.dll."""
    pe = portable_executable(program)
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        assert entry.dll.decode().lower() in WINDOWS_DLLS, f"it imports {entry.dll.decode()}"


def test_the_very_program_of_its_build(program, work, package, row):
    """Its bytes are its build's, once stripped. The linker and strip stamp a PE file with
    SOURCE_DATE_EPOCH, which the shipped program's file header gives."""
    build = build_folder(package)
    build_program = built(build / "src" / KIND.program)
    stamp = portable_executable(program).FILE_HEADER.TimeDateStamp
    stripped = work / "built.exe"
    output_of(
        [
            "env",
            f"SOURCE_DATE_EPOCH={stamp}",
            f"{row['triplet']}-strip",
            "-o",
            stripped,
            build_program,
        ]
    )
    assert (
        stripped.read_bytes() == program.read_bytes()
    ), f"it differs from {build_program}, stripped"


def test_every_object_hardened(package, row):
    """Every object linked into its program compiled with the stack
    protector, as Hardened promises, each the object that its recorded
    command makes again."""
    build = build_folder(package)
    required, source = promised_hardening("windows"), "docs/packaging.md's Hardened"
    hardened_objects(build, required, source, coff_symbols(row["triplet"]))


def test_transcripts(wine, program):
    transcripts([*wine, str(program)], crlf=True)


def test_known_answers(wine, program):
    known_answers([*wine, str(program)])


def test_pause_waits(wine, program):
    pause_waits([*wine, str(program)])
