"""The check of each archive for a Linux machine, modinv-VERSION-linux-M.tar.gz:
its members, its texts and its static, hardened program."""

import tarfile

import pytest

from .checks import (
    as_listed,
    as_rendered,
    beyond_the_processor,
    filled_in,
    inside,
    linked_objects,
    once_each,
    open_elf,
    output_of,
    readme_heading,
    root_named,
    source_date_epoch,
    stamped,
)
from .conftest import packages_of
from .linux import KIND, build_folder

ARCHIVES = packages_of("linux")
# Those whose oldest processor promised qemu has no model of.
WITHOUT_A_MODEL = packages_of("linux", cpu=None)


@pytest.mark.parametrize("package", ARCHIVES)
def test_member_kinds(path):
    """Every member a plain file or folder inside the archive's folder, once,
    root's, with modes 0755 (folders and the program) and 0644."""
    folder = path.name[: -len(".tar.gz")]
    with tarfile.open(path) as archive:
        members = archive.getmembers()
    for member in members:
        inside(member.name, folder)
        plain = member.isfile() or member.isdir()
        assert plain, f"{member.name}: neither a file nor a folder ({member.type!r})"
    once_each([member.name.rstrip("/") for member in members])
    for member in members:
        wanted = 0o755 if member.isdir() or member.name == f"{folder}/{KIND.program}" else 0o644
        owned = f"{member.name}: {member.mode:04o}, owned by {member.uid}/{member.gid}"
        assert (member.uid, member.gid, member.mode) == (0, 0, wanted), owned
        root_named(member.name, member.uname, member.gname)


@pytest.mark.parametrize("package", ARCHIVES)
def test_members_as_promised(path):
    """Its files and their folders, none beyond them, each of
    SOURCE_DATE_EPOCH's time."""
    folder = path.name[: -len(".tar.gz")]
    with tarfile.open(path) as archive:
        members = archive.getmembers()
    as_listed([member.name.rstrip("/")[len(folder) + 1 :] for member in members], KIND.members)
    epoch = source_date_epoch()
    for member in members:
        stamped(member.name, member.mtime, epoch)


@pytest.mark.parametrize("package", ARCHIVES)
def test_filled_in(files, manual):
    filled_in({"README": files["README"], "COPYRIGHT": files["COPYRIGHT"], "the manual": manual})


@pytest.mark.parametrize("package", ARCHIVES)
def test_readme(files, package, version):
    heading = f"modinv {version} for Linux ({package.row['words']})"
    readme_heading(files["README"], heading, b"\n")
    as_rendered("README", files["README"], build_folder(package) / "packaging" / "README")


@pytest.mark.parametrize("package", ARCHIVES)
def test_self_contained_and_hardened(program, row):
    """No interpreter and no library; RELRO; where the C library can start
    one, a static-pie program with immediate binding."""
    from elftools.elf.enums import ENUM_DT_FLAGS, ENUM_DT_FLAGS_1

    with open_elf(program) as elf:
        segments = {segment["p_type"] for segment in elf.iter_segments()}
        dynamic = elf.get_section_by_name(".dynamic")
        tags = {}
        for tag in dynamic.iter_tags() if dynamic else ():
            tags.setdefault(tag.entry.d_tag, []).append(tag.entry.d_val)
        kind = elf["e_type"]
    needs = "PT_INTERP" in segments or "DT_NEEDED" in tags
    assert not needs, "it needs an interpreter or a library"
    assert "PT_GNU_RELRO" in segments, "no RELRO"
    if not row["static-pie"]:
        assert kind == "ET_EXEC", "not a program at a fixed address"
        return
    flags = sum(tags.get("DT_FLAGS", []))
    flags_1 = sum(tags.get("DT_FLAGS_1", []))
    for holds, missing in (
        (kind == "ET_DYN", "not position-independent"),
        (flags & ENUM_DT_FLAGS["DF_BIND_NOW"], "no immediate binding"),
        (
            flags_1 & ENUM_DT_FLAGS_1["DF_1_NOW"] and flags_1 & ENUM_DT_FLAGS_1["DF_1_PIE"],
            "not flagged PIE",
        ),
    ):
        assert holds, missing


# The others run on qemu's model of their oldest processor.
@pytest.mark.parametrize("package", WITHOUT_A_MODEL)
def test_oldest_processor_by_its_build(package, row):
    """Where qemu has no model of the oldest processor promised (IBM Z's
    z196), its build is the proof: the compiler makes code for it unless
    told otherwise (`-Q --help=target`), and no flag that the build recorded
    for our code or its link tells it otherwise."""
    report = output_of([f"{row['triplet']}-g++", "-Q", "--help=target"])
    default = next(
        line.split()[1] for line in report.splitlines() if line.split()[:1] == ["-march="]
    )
    assert default == row["march"]
    build = build_folder(package)
    recorded = sorted(build.glob("src/CMakeFiles/*.dir/flags.make"))
    recorded += sorted(build.glob("src/CMakeFiles/*.dir/link.txt"))
    assert recorded, f"{build} records no flags (make-packages.sh leaves them)"
    for path in recorded:
        for flag in path.read_text().split():
            told = flag.startswith(("-march=", "-mcpu=", "-mvx", "-mzvector"))
            assert not told, f"{path.relative_to(build)} has {flag}"


@pytest.mark.parametrize("package", WITHOUT_A_MODEL)
def test_instructions_of_the_oldest_processor(package, row, work):
    """Where qemu has no model of the oldest processor promised to refuse
    what it lacks (IBM Z's z196, which has no vector facility), every
    instruction of our code in the program is one of its own: each object
    linked into it, disassembled by binutils' objdump, is taken whole by
    binutils' assembler for that processor (-march), its instruction set.
    The program is its build's, by its build-id; glibc's own routines for
    newer processors, which it runs only where the processor has them, are
    not ours."""
    folder = work / "instructions"
    folder.mkdir(exist_ok=True)
    for object_path, content in linked_objects(build_folder(package)).items():
        copy = folder / object_path.replace("/", "-")
        copy.write_bytes(content)
        newer = beyond_the_processor(copy, row["triplet"], row["march"])
        assert not newer, (
            f"{object_path} has {len(newer)} instructions that {row['triplet']}-as"
            f" -march={row['march']} ({row['oldest']}) refuses: {'; '.join(newer[:5])}"
        )
