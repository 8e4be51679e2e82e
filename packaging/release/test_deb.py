"""The check of each Debian package, modinv_VERSION_D.deb: its members, its
control file held to its own files, its texts, and lintian."""

import gzip
import io
import itertools
import re
import subprocess
import tarfile

import pytest

from . import SOURCE_DIR
from .checks import (
    DESCRIPTION,
    TOOL_TIME_LIMIT,
    as_listed,
    compressed_without_name_or_time,
    contact_of,
    dotted,
    exactly,
    filled_in,
    inside,
    maintainer_of,
    once_each,
    output_of,
    root_named,
    run,
    source_date_epoch,
    stamped,
    summary_of,
    version_tuple,
)
from .conftest import packages_of
from .deb import (
    CONTROL_FIELDS,
    CONTROL_MEMBERS,
    DOC,
    KIND,
    ar_members,
    field,
    installed_size,
    shlibdeps,
)

pytestmark = pytest.mark.parametrize("package", packages_of("deb"))


def test_member_kinds(path):
    """Every member of its data a file or folder under ., once, root's, with
    modes 0755 (folders and the program) and 0644."""
    names = []
    for line in output_of(["dpkg-deb", "--contents", path]).splitlines():
        modes, owners, *_, name = line.split()
        names.append(name)
        inside(name, ".")
        assert owners == "root/root", f"{name}: {modes} {owners}"
        assert modes in ("drwxr-xr-x", "-rwxr-xr-x", "-rw-r--r--"), f"{name}: {modes} {owners}"
        program = modes != "-rwxr-xr-x" or name == f"./{KIND.program}"
        assert program, f"{name}: {modes}, but it is no program"
    once_each(names)


def test_members_as_promised(path):
    """Its data's files and their folders, none beyond them, and its
    control archive's members, each of SOURCE_DATE_EPOCH's time and owned
    by root, by number and by name; each of the package's own members
    (ar's) of that time and root's, and compressed without a name or time."""
    epoch = source_date_epoch()
    for part, listed in (("--fsys-tarfile", KIND.members), ("--ctrl-tarfile", CONTROL_MEMBERS)):
        archive = subprocess.run(["dpkg-deb", part, str(path)], capture_output=True, check=True)
        with tarfile.open(fileobj=io.BytesIO(archive.stdout)) as members:
            members = members.getmembers()
        # dpkg-deb lists the root as ./, which CPack leaves out.
        names = [member.name.removeprefix("./").rstrip("/") for member in members]
        as_listed([name for name in names if name not in ("", ".")], listed)
        for member in members:
            stamped(member.name, member.mtime, epoch)
            owned = f"{member.name}: owned by {member.uid}/{member.gid}"
            assert (member.uid, member.gid) == (0, 0), owned
            root_named(member.name, member.uname, member.gname)
    for name, header, content in ar_members(path.read_bytes()):
        stamped(name, int(header[16:28]), epoch)
        owned = f"{name}: owned by {int(header[28:34])}/{int(header[34:40])}"
        assert (int(header[28:34]), int(header[34:40])) == (0, 0), owned
        if name.endswith(".gz"):
            compressed_without_name_or_time(name, content)


def test_architecture(path, row):
    assert field(path, "Architecture") == row["deb"]


def test_version(path, version):
    assert field(path, "Version") == version


def test_depends_promised(path, promise):
    """The C and C++ libraries, no newer than promised."""
    depends = field(path, "Depends")
    found = re.fullmatch(
        r"libc6 \(>= ([0-9.]+)\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= ([0-9.]+)\)",
        depends,
    )
    assert found, f"Depends: {depends}"
    newer = f"Depends: {depends}: newer than glibc {dotted(promise[0])}"
    assert version_tuple(found.group(1)) <= promise[0], newer


def test_depends_as_dpkg_shlibdeps(path, program, row):
    """What Debian's own tool derives from the program, lower bounds and all."""
    derived = shlibdeps(program, row["deb"])
    depends = field(path, "Depends")
    assert depends == derived, f"Depends: {depends}, where dpkg-shlibdeps derives {derived}"


def test_installed_size_as_dpkg_gencontrol(path, row):
    found, computed = field(path, "Installed-Size"), installed_size(path, row["deb"])
    assert found == computed, f"Installed-Size: {found}, where dpkg-gencontrol computes {computed}"


def test_control_fields(path):
    """Its control file's fields, those that it needs and no other."""
    from debian.deb822 import Deb822

    control = Deb822(output_of(["dpkg-deb", "--field", path]))
    extra = [name for name in control if name not in CONTROL_FIELDS]
    assert not extra, f"its control file has {', '.join(f'{n}: {control[n]}' for n in extra)}"
    missing = [name for name in CONTROL_FIELDS if name not in control]
    assert not missing, f"its control file lacks {', '.join(missing)}"


def test_control_holds_to_its_files(path, files, manual):
    """The control file says what the files in the package say, byte for
    byte: its name and summary the manual page's NAME line, its
    description packaging/description, its maintainer the one who
    signed the changelog's latest entry, who is the copyright file's
    contact."""
    name, summary = summary_of(manual)
    exactly("Package", field(path, "Package"), name, "the manual page")
    summary_line, *description = field(path, "Description").splitlines()
    exactly("Description's summary", summary_line, summary, "the manual page's NAME")
    # Each line of the long description begins with a blank; " ." is an empty line.
    description = "\n".join("" if line == " ." else line[1:] for line in description)
    exactly("Description", description, DESCRIPTION, "packaging/description")
    changelog = gzip.decompress(files[f"{DOC}/changelog.gz"]).decode()
    exactly("Maintainer", field(path, "Maintainer"), maintainer_of(changelog), "the changelog")
    contact = contact_of(files[f"{DOC}/copyright"])
    exactly("Maintainer", field(path, "Maintainer"), contact, "the copyright file")


def test_no_maintainer_script(path):
    """Its control archive holds control and md5sums alone."""
    control = subprocess.run(
        ["dpkg-deb", "--ctrl-tarfile", str(path)], capture_output=True, check=True
    ).stdout
    with tarfile.open(fileobj=io.BytesIO(control)) as members:
        names = sorted(member.name for member in members if not member.isdir())
    assert names == ["./control", "./md5sums"], f"its control archive holds {' '.join(names)}"


def test_filled_in(files, path, manual):
    filled_in(
        {
            "control": output_of(["dpkg-deb", "--info", path, "control"]).encode(),
            "changelog": gzip.decompress(files[f"{DOC}/changelog.gz"]),
            "copyright": files[f"{DOC}/copyright"],
            "the manual page": manual,
        }
    )


def test_changelog_of_its_version(files, version):
    first = gzip.decompress(files[f"{DOC}/changelog.gz"]).decode().splitlines()[0]
    assert first.startswith(f"modinv ({version}) "), f"it begins {first!r}"


def test_changelog_as_packaging_changelog(files):
    """packaging/changelog, every entry and byte of it, as Debian's form is
    the changelog itself, gzipped."""
    shipped = gzip.decompress(files[f"{DOC}/changelog.gz"])
    wanted = (SOURCE_DIR / "packaging" / "changelog").read_bytes()
    if shipped != wanted:
        pairs = itertools.zip_longest(shipped.splitlines(True), wanted.splitlines(True))
        line, (found, truth) = next((n, p) for n, p in enumerate(pairs, 1) if p[0] != p[1])
        raise AssertionError(f"its line {line} is {found!r}, packaging/changelog's {truth!r}")


def test_lintian(path):
    """No error and no warning."""
    result = run(["lintian", "--fail-on", "error,warning", path], timeout=TOOL_TIME_LIMIT)
    assert result.returncode == 0, result.stdout + result.stderr
