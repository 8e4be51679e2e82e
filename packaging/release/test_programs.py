"""The program of every package for a Linux machine (the archives, the .debs
and the RPMs), read with pyelftools and run here: natively, under qemu-user,
and on the oldest processor promised where qemu has a model of it; and the
manual page and the compressed files that each of them holds."""

import pytest

from . import kind
from .checks import (
    build_id,
    built,
    compressed_without_name_or_time,
    debian_flags,
    dotted,
    elf_symbols,
    hardened_objects,
    known_answers,
    notes_of,
    on_a_terminal,
    open_elf,
    pause_waits,
    promised_hardening,
    transcripts,
    version_tuple,
)
from .conftest import packages_of, with_runners

KINDS = ("linux", "deb", "rpm")
PROGRAMS = packages_of(*KINDS)


@pytest.mark.parametrize("package", PROGRAMS)
def test_machine(program, row):
    with open_elf(program) as elf:
        assert elf["e_machine"] == row["elf"]


@pytest.mark.parametrize("package", PROGRAMS)
def test_release_build(program):
    """Stripped, with no debugging information."""
    with open_elf(program) as elf:
        found = [
            section.name
            for section in elf.iter_sections()
            if section.name == ".symtab" or section.name.startswith((".debug", ".zdebug"))
        ]
    assert not found, f"it has {' '.join(found)}"


@pytest.mark.parametrize("package", PROGRAMS)
def test_oldest_kernel(program, row):
    tags = [desc for kind, desc in notes_of(program) if kind == "NT_GNU_ABI_TAG"]
    assert tags and tags[0]["abi_os"] == "ELF_NOTE_OS_LINUX", "no ABI note for Linux"
    kernel = (tags[0]["abi_major"], tags[0]["abi_minor"])
    assert kernel <= version_tuple(
        row["kernel"]
    ), f"it needs Linux {dotted(kernel)}, promised {row['kernel']}"


@pytest.mark.parametrize("package", PROGRAMS)
def test_stack_not_executable(program):
    from elftools.elf.constants import P_FLAGS

    with open_elf(program) as elf:
        stacks = [s for s in elf.iter_segments() if s["p_type"] == "PT_GNU_STACK"]
    assert stacks, "no GNU_STACK"
    assert not stacks[0]["p_flags"] & P_FLAGS.PF_X, "the stack is executable"


@pytest.mark.parametrize(("package", "runner"), with_runners(*KINDS))
def test_transcripts(command_on):
    """Every transcript case, wherever the program runs here."""
    transcripts(command_on)


@pytest.mark.parametrize("package", PROGRAMS)
def test_known_answers(command):
    """Every known answer of the tests that the dialogue can be asked."""
    known_answers(command)


@pytest.mark.parametrize("package", PROGRAMS)
def test_pause_waits(command):
    pause_waits(command)


@pytest.mark.parametrize("package", PROGRAMS)
def test_on_a_terminal(command):
    on_a_terminal(command)


@pytest.mark.parametrize("package", PROGRAMS)
def test_compressed_without_name_or_time(files, path):
    """Each gzip file in it, and an archive itself, as gzip -n makes them."""
    for name, content in files.items():
        if name.endswith(".gz"):
            compressed_without_name_or_time(name, content)
    if path.name.endswith(".gz"):
        compressed_without_name_or_time(path.name, path.read_bytes())


@pytest.mark.parametrize("package", PROGRAMS)
def test_the_very_program_of_its_build(program, package):
    """Its build-id is that of the program that its own build made, which
    another build (another package's, with other flags) cannot give."""
    build = kind(package.kind).build_folder(package)
    found, wanted = build_id(program), build_id(built(build / "src" / "modinv"))
    assert found and found == wanted, f"its build-id is {found}, {build.name}/src/modinv's {wanted}"


@pytest.mark.parametrize("package", PROGRAMS)
def test_every_object_hardened(package, row):
    """Every object linked into its program compiled with the hardening
    promised, each the object that its recorded command makes again: a
    .deb's with Debian's own flags, the others' with those of Hardened."""
    build = kind(package.kind).build_folder(package)
    if package.kind == "deb":
        required, source = debian_flags(row["deb"]), f"dpkg-buildflags for {row['deb']}"
    else:
        required, source = promised_hardening("elf"), "docs/packaging.md's Hardened"
    hardened_objects(build, required, source, elf_symbols)
