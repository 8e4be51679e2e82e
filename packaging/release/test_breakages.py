"""The gate's own proof: it breaks copies of the packages, one fault each,
and requires the check (python3 -m release check) to fail on each, naming
the package and the test that found the fault; then requires it to pass the
packages as made.

Each breakage is a Breakage of BREAKAGES. One whose fault is in the program
is a patch of breakages/ to the sources, and its package is made from a copy
of them, patched, as make-packages.sh makes every package: the same preset,
flags and tools (test_made_again_unchanged proves that a copy, unpatched,
makes the very bytes of the packages as made, one of each kind that a patch
goes to). A patch's copy is made once, for every row of that patch, by
whichever pytest-xdist worker asks first. One whose fault is in the
packaging is a change to the package as made: taken apart and put together
again, or, for an RPM, packed again by CPack from its build with one setting
changed.

Each broken copy is judged by pytest's own outcome of each test of the check
on it (release.outcomes writes them, by test and parameters), never by the
words that it prints.

A suite of its own, which a plain `pytest packaging/release` leaves alone
(conftest.py's collect_ignore): run as python3 -m release breakages [FOLDER]
(dist/ by default, as make-packages.sh left it), with pytest's options:
-k fifo runs one.
"""

import dataclasses
import fcntl
import gzip
import hashlib
import io
import json
import os
import pathlib
import platform
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile
from typing import Callable, Optional

import pefile
import pytest

from . import SOURCE_DIR, packages, version
from .deb import ar_members
from .make import environment
from .rpm import build_folder as rpm_build_folder

PATCHES = pathlib.Path(__file__).resolve().parent / "breakages"
# The version of the packages as made, which CMakeLists.txt gives, and one
# that they are not.
VERSION = version()
OTHER_VERSION = "0.0.1" if VERSION != "0.0.1" else "0.0.2"


@dataclasses.dataclass(frozen=True)
class Breakage:
    """One fault: what it is, in words (its test's id follows from them), the
    package that it is put in, how, and the test that must fail on it (its
    name, or its name with its parameters)."""

    what: str
    package: str
    fails: str
    # A patch of breakages/ (its name) to the sources that the package is
    # made from, or a change(work, original, broken) to the package as made,
    # which may return what to add to the check's environment.
    patch: Optional[str] = None
    change: Optional[Callable] = None
    # A package put beside it as made, which the check must not blame.
    innocent: Optional[str] = None
    # The failing test's other parameters than its package, where only
    # some of its runs must fail (runner="oldest-processor").
    where: Optional[dict] = None


@dataclasses.dataclass(frozen=True)
class FolderBreakage:
    """A fault of the folder's SHA256SUMS, which `sums` writes from the
    package's sum (digest) and name, and the package that the failing test
    must name ("" for a test of the whole folder)."""

    what: str
    package: str
    sums: Callable
    fails: str
    names: str


def python_path(sources):
    """PYTHONPATH for the release's commands run on `sources`: its packaging/,
    and its tests/ for what the check shares with the tests (modinv_testing)."""
    return os.pathsep.join([str(sources / "packaging"), str(sources / "tests")])


def package_file(name):
    return next(package.file for package in packages() if package.name == name)


def made_from_the_sources(work, names, patch=None):
    """The packages `names` as make-packages.sh makes them, from a copy of the
    sources (their files that git tracks, as they are here) with `patch`
    applied: the copy, whose dist/ holds them and whose build folders the
    check then reads."""
    sources = pathlib.Path(tempfile.mkdtemp(dir=work)) / "sources"
    tracked = subprocess.run(
        ["git", "ls-files", "-z"], cwd=SOURCE_DIR, capture_output=True, check=True
    ).stdout
    for file in filter(None, tracked.decode().split("\0")):
        (sources / file).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(SOURCE_DIR / file, sources / file)
    if patch:
        applied = subprocess.run(
            ["git", "apply", "--verbose", PATCHES / f"{patch}.patch"],
            cwd=sources,
            capture_output=True,
            text=True,
        )
        assert applied.returncode == 0, f"{patch}.patch no longer applies:\n{applied.stderr}"
    made = subprocess.run(
        [sys.executable, "-m", "release", "make", *names],
        cwd=sources,
        capture_output=True,
        text=True,
        # The time of the last commit here, which the copy is not.
        env={**environment(), "PYTHONPATH": python_path(sources)},
    )
    assert made.returncode == 0, f"{names} not made:\n{made.stdout[-3000:]}{made.stderr}"
    return sources


@pytest.fixture(scope="session")
def shared(tmp_path_factory):
    """A folder of this run's that its pytest-xdist workers share."""
    own = tmp_path_factory.getbasetemp()
    return own.parent if os.environ.get("PYTEST_XDIST_WORKER") else own


def made_once(shared, key, names, patch=None):
    """made_from_the_sources, once in the whole run for each key: the first
    worker to ask makes the copy, and one that asks while it does waits for
    it and takes the same."""
    folder = shared / f"copy-{key}"
    with open(shared / f"copy-{key}.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        record = folder / "sources.txt"
        if not record.exists():
            folder.mkdir(exist_ok=True)
            record.write_text(str(made_from_the_sources(folder, names, patch)))
        return pathlib.Path(record.read_text())


def kind_of(name):
    return next(package.kind for package in packages() if package.name == name)


# Packages taken apart and put together again.


def repack_archive(original, broken, change):
    """The archive with change(info, content) -> (info, content) made to each member."""
    with tarfile.open(original) as source, tarfile.open(broken, "w:gz") as target:
        for member in source.getmembers():
            content = source.extractfile(member).read() if member.isfile() else None
            member, content = change(member, content)
            if content is not None:
                member.size = len(content)
            target.addfile(member, io.BytesIO(content) if content is not None else None)


def archive_member(ending, replace):
    """A change to the one archive member whose name ends in `ending`."""

    def change(member, content):
        if member.name.endswith(ending):
            return member, replace(content)
        return member, content

    return change


def repack_deb(original, broken, change, as_root=True):
    """The .deb, unpacked, changed by change(folder), and built again, its
    md5sums made anew as a packager's tools would."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=broken.parent)) / "package"
    subprocess.run(["dpkg-deb", "-R", original, folder], check=True)
    change(folder)
    files = sorted(
        path for path in folder.rglob("*") if path.is_file() and "DEBIAN" not in path.parts
    )
    (folder / "DEBIAN" / "md5sums").write_text(
        "".join(
            f"{hashlib.md5(path.read_bytes()).hexdigest()}  {path.relative_to(folder)}\n"
            for path in files
        )
    )
    owners = ["--root-owner-group"] if as_root else []
    subprocess.run(["dpkg-deb", *owners, "-b", folder, broken], check=True, capture_output=True)


def in_control(old, new):
    def change(folder):
        control = folder / "DEBIAN" / "control"
        control.write_text(control.read_text().replace(old, new))

    return change


def in_changelog(old, new):
    def change(folder):
        changelog = folder / "usr/share/doc/modinv/changelog.gz"
        text = gzip.decompress(changelog.read_bytes()).replace(old.encode(), new.encode())
        changelog.write_bytes(gzip.compress(text, mtime=0))

    return change


def owned_by_a_user(folder):
    subprocess.run(["chown", "-R", "1000:1000", folder / "usr"], check=True)


def repack_zip(original, broken, change):
    with zipfile.ZipFile(original) as source, zipfile.ZipFile(broken, "w") as target:
        for entry in source.infolist():
            target.writestr(entry, change(entry.filename, source.read(entry)))


def pe_subsystem_gui(name, content):
    """A console program turned into a GUI one: the PE header's Subsystem field."""
    if not name.endswith(".exe"):
        return content
    pe = pefile.PE(data=content)
    pe.OPTIONAL_HEADER.Subsystem = pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
    return bytes(pe.write())


def zip_readme_of(version):
    def change(name, content):
        return (
            content.replace(f"modinv {VERSION}".encode(), f"modinv {version}".encode())
            if name.endswith("README.txt")
            else content
        )

    return change


def manual_header(old, new):
    return archive_member(
        "modinv.1.gz",
        lambda page: gzip.compress(
            gzip.decompress(page).replace(old.encode(), new.encode(), 1), mtime=0
        ),
    )


# The breakages: what breaks, the package, how (a function of the work folder,
# the original package and the broken one to write, which may return what to
# add to the check's environment), and the test that must name it.


def the_program_of_another_machine(work, original, broken):
    with tarfile.open(original.parent / package_file("linux-aarch64")) as other:
        program = next(
            other.extractfile(member).read()
            for member in other.getmembers()
            if member.name.endswith("bin/modinv")
        )
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def owned_by_a_user_and_world_writable(work, original, broken):
    def change(member, content):
        member.uid = member.gid = 1000
        if member.name.endswith("bin/modinv"):
            member.mode = 0o777
        return member, content

    repack_archive(original, broken, change)


def readme_left_unfilled(work, original, broken):
    repack_archive(
        original,
        broken,
        archive_member(
            "README",
            lambda readme: readme.replace(
                b"bin/modinv needs nothing", b"@modinv_readme_running@\nbin/modinv needs nothing"
            ),
        ),
    )


def manual_left_unfilled(work, original, broken):
    repack_archive(
        original, broken, manual_header(f'"modinv {VERSION}"', '"modinv @PROJECT_VERSION@"')
    )


def manual_of_another_version(work, original, broken):
    repack_archive(
        original, broken, manual_header(f'"modinv {VERSION}"', f'"modinv {OTHER_VERSION}"')
    )


def an_empty_copyright(work, original, broken):
    repack_archive(original, broken, archive_member("COPYRIGHT", lambda _: b""))


def control_of_another_version(work, original, broken):
    repack_deb(original, broken, in_control(f"Version: {VERSION}", f"Version: {OTHER_VERSION}"))


def changelog_of_another_version(work, original, broken):
    repack_deb(original, broken, in_changelog(f"modinv ({VERSION})", f"modinv ({OTHER_VERSION})"))


def depends_on_a_newer_glibc(work, original, broken):
    repack_deb(original, broken, in_control("libc6 (>= 2.34)", "libc6 (>= 2.38)"))


def owned_by_a_user_in_a_deb(work, original, broken):
    repack_deb(original, broken, owned_by_a_user, as_root=False)


def the_rpms_program_in_the_deb(work, original, broken):
    """The program of the RPM beside it, a build of its own with other flags."""
    rpm = original.parent / package_file("rpm-x86_64")
    payload = subprocess.run(["rpm2cpio", rpm], capture_output=True, check=True).stdout
    program = subprocess.run(
        ["cpio", "-i", "--quiet", "--to-stdout", "./usr/bin/modinv"],
        input=payload,
        capture_output=True,
        check=True,
    ).stdout

    def change(folder):
        (folder / "usr/bin/modinv").write_bytes(program)

    repack_deb(original, broken, change)


def an_arm64_deb_named_armhf(work, original, broken):
    shutil.copy(original.parent / package_file("deb-arm64"), broken)


def a_gui_program(work, original, broken):
    repack_zip(original, broken, pe_subsystem_gui)


def zip_readme_of_another_version(work, original, broken):
    repack_zip(original, broken, zip_readme_of(OTHER_VERSION))


def a_page_that_asks_for_more(work, original, broken):
    page = original.read_bytes().replace(
        b"<main>", b'<main><img src="http://127.0.0.1:9/x.png">', 1
    )
    broken.write_bytes(page)


def a_manual_gzipped_with_its_name_and_a_time(work, original, broken):
    """As plain gzip, without -n, compresses it: Debian's packages may not."""

    def change(folder):
        manual = folder / "usr/share/man/man1/modinv.1.gz"
        page, packed = gzip.decompress(manual.read_bytes()), io.BytesIO()
        with gzip.GzipFile("modinv.1", "wb", 9, packed, mtime=1766361600) as out:
            out.write(page)
        manual.write_bytes(packed.getvalue())

    repack_deb(original, broken, change)


def a_manual_cut_in_half(work, original, broken):
    """Still a valid gzip file, and a page with its header."""
    repack_archive(
        original,
        broken,
        archive_member(
            "modinv.1.gz",
            lambda page: gzip.compress(
                gzip.decompress(page)[: len(gzip.decompress(page)) // 2], mtime=0
            ),
        ),
    )


def a_readme_with_a_wrong_sentence(work, original, broken):
    repack_archive(
        original,
        broken,
        archive_member(
            "README", lambda readme: readme.replace(b"leaves remainder 1", b"leaves remainder 0")
        ),
    )


def an_rpm_under_another_licence(work, original, broken):
    repacked_rpm(original, broken, 'set(CPACK_RPM_PACKAGE_LICENSE "MIT")')


def a_deb_with_another_description(work, original, broken):
    repack_deb(original, broken, in_control("reduces the integer", "reduces the number"))


def a_maintainer_script(work, original, broken):
    def change(folder):
        script = folder / "DEBIAN" / "postinst"
        script.write_text("#!/bin/sh\nset -e\necho installed\n")
        script.chmod(0o755)

    repack_deb(original, broken, change)


def another_maintainer(work, original, broken):
    def change(folder):
        control = folder / "DEBIAN" / "control"
        lines = control.read_text().splitlines(keepends=True)
        control.write_text(
            "".join(
                "Maintainer: Somebody Else <else@example.org>\n"
                if line.startswith("Maintainer:")
                else line
                for line in lines
            )
        )

    repack_deb(original, broken, change)


def another_summary(work, original, broken):
    repack_deb(original, broken, in_control("Description: multiplicative", "Description: additive"))


def a_page_without_its_policy(work, original, broken):
    page = original.read_bytes()
    start = page.index(b'<meta http-equiv="Content-Security-Policy"')
    broken.write_bytes(page[:start] + page[page.index(b">", start) + 1 :])


def a_page_whose_policy_allows_connections(work, original, broken):
    page = original.read_bytes()
    broken.write_bytes(page.replace(b"default-src 'none';", b"default-src 'none'; connect-src *;"))


def members_added(original, broken, *added):
    """The archive with members added after its own: (name, type, link) each,
    TOP in a name standing for the archive's folder."""
    with tarfile.open(original) as source, tarfile.open(broken, "w:gz") as target:
        top = source.getmembers()[0].name.split("/")[0]
        for member in source.getmembers():
            target.addfile(member, source.extractfile(member) if member.isfile() else None)
        for name, kind, link in added:
            member = tarfile.TarInfo(name.replace("TOP", top))
            member.type, member.linkname, member.mode = kind, link, 0o644
            target.addfile(member)


def a_link_to_etc(work, original, broken):
    members_added(original, broken, ("TOP/etc", tarfile.SYMTYPE, "/etc"))


def a_second_program_that_is_a_shell(work, original, broken):
    members_added(original, broken, ("TOP/bin/modinv", tarfile.SYMTYPE, "/bin/sh"))


def a_member_outside_its_folder(work, original, broken):
    members_added(original, broken, ("TOP/../escaped", tarfile.DIRTYPE, ""))


def a_fifo(work, original, broken):
    members_added(original, broken, ("TOP/bin/pipe", tarfile.FIFOTYPE, ""))


def a_zip_member_outside_its_folder(work, original, broken):
    with zipfile.ZipFile(original) as source, zipfile.ZipFile(broken, "w") as target:
        for entry in source.infolist():
            target.writestr(entry, source.read(entry))
        target.writestr("../escaped.txt", b"out of the folder\n")


def repacked_rpm(original, broken, *settings, later=0):
    """The RPM packed again by CPack from its own build, with each setting
    (a line of CMake) added to its CPackConfig.cmake, and SOURCE_DATE_EPOCH
    `later` seconds after the last commit's time."""
    package = next(p for p in packages() if p.file == original.name)
    config = rpm_build_folder(package)
    folder = pathlib.Path(tempfile.mkdtemp(dir=broken.parent))
    text = (config / "CPackConfig.cmake").read_text()
    (folder / "CPackConfig.cmake").write_text(text + "\n".join(settings) + "\n")
    epoch = subprocess.run(
        ["git", "log", "-1", "--format=%ct"], capture_output=True, text=True, cwd=SOURCE_DIR
    ).stdout.strip()
    subprocess.run(
        ["cpack", "--config", folder / "CPackConfig.cmake", "-B", folder / "out"],
        check=True,
        capture_output=True,
        env={
            **os.environ,
            "SOURCE_DATE_EPOCH": str(int(epoch or "0") + later),
            "MODINV_ARCH": package.machine,
        },
    )
    shutil.copy(folder / "out" / original.name, broken)


def built_for_z13_as_its_build_records(work, original, broken):
    """The s390x archive as made, beside a copy of its build whose recorded
    flags make code for the z13, newer than the z196 promised: the check
    reads that copy (MODINV_BUILDS), which qemu cannot tell from the
    program."""
    shutil.copy(original, broken)
    builds = pathlib.Path(tempfile.mkdtemp(dir=work))
    build = builds / "build-package-linux-s390x"
    shutil.copytree(SOURCE_DIR / build.name, build, symlinks=True)
    flags = build / "src" / "CMakeFiles" / "modinv_inverse.dir" / "flags.make"
    flags.write_text(flags.read_text().replace("CXX_FLAGS = ", "CXX_FLAGS = -march=z13 ", 1))
    return {"MODINV_BUILDS": str(builds)}


def an_rpm_with_another_summary(work, original, broken):
    repacked_rpm(original, broken, 'set(CPACK_RPM_PACKAGE_SUMMARY "Additive inverse")')


def an_rpm_with_a_script(work, original, broken):
    script = pathlib.Path(tempfile.mkdtemp(dir=work)) / "postinstall"
    script.write_text("echo installed\n")
    repacked_rpm(original, broken, f'set(CPACK_RPM_POST_INSTALL_SCRIPT_FILE "{script}")')


def an_rpm_that_requires_more(work, original, broken):
    repacked_rpm(original, broken, 'set(CPACK_RPM_PACKAGE_REQUIRES "python3")')


def depends_on_an_older_glibc(work, original, broken):
    repack_deb(original, broken, in_control("libc6 (>= 2.34)", "libc6 (>= 2.2.5)"))


def an_installed_size_of_62000(work, original, broken):
    def change(folder):
        control = folder / "DEBIAN" / "control"
        control.write_text(
            re.sub(
                r"^Installed-Size: .*$", "Installed-Size: 62000", control.read_text(), flags=re.M
            )
        )

    repack_deb(original, broken, change)


def a_deb_that_conflicts_with_python(work, original, broken):
    repack_deb(original, broken, in_control("Depends: ", "Conflicts: python3\nDepends: "))


def a_no_break_space_in_the_summary(work, original, broken):
    repack_deb(
        original,
        broken,
        in_control(
            "Description: multiplicative inverse", "Description: multiplicative\u00a0inverse"
        ),
    )


def an_rpm_that_conflicts_with_python(work, original, broken):
    repacked_rpm(original, broken, 'set(CPACK_RPM_PACKAGE_CONFLICTS "python3")')


def an_rpm_that_requires_nothing(work, original, broken):
    repacked_rpm(original, broken, "set(CPACK_RPM_PACKAGE_AUTOREQ OFF)")


def an_rpm_of_the_vendor_the(work, original, broken):
    repacked_rpm(original, broken, 'set(CPACK_RPM_PACKAGE_VENDOR "the")')


def an_rpm_that_records_its_build_host(work, original, broken):
    repacked_rpm(
        original,
        broken,
        'string(APPEND CPACK_RPM_SPEC_MORE_DEFINE "\n%define _buildhost builder.example.org")',
    )


def an_rpm_right_for_every_64_bit_integer(work, original, broken):
    repacked_rpm(
        original,
        broken,
        'string(REPLACE "32-bit" "64-bit" CPACK_RPM_PACKAGE_DESCRIPTION'
        ' "${CPACK_RPM_PACKAGE_DESCRIPTION}")',
    )


A_DAY = 86400


def a_changelog_entry_replaced(work, original, broken):
    repack_deb(
        original, broken, in_changelog("First release: the dialogue", "A release: a dialogue")
    )


def an_invented_older_entry(work, original, broken):
    older = (
        "\n\nmodinv (0.9.0) unstable; urgency=medium\n\n  * A release before the first.\n\n"
        " -- Seed ed93e652 maintainers <maintainers@users.noreply.c-seed-ed93e652.example>"
        "  Mon, 21 Dec 2026 00:00:00 +0000"
    )

    def change(folder):
        changelog = folder / "usr/share/doc/modinv/changelog.gz"
        text = gzip.decompress(changelog.read_bytes()).rstrip(b"\n") + older.encode() + b"\n"
        changelog.write_bytes(gzip.compress(text, mtime=0))

    repack_deb(original, broken, change)


def copyright_with_line_ends(first_only):
    """The zip's COPYRIGHT.txt with LF line ends, CR LF on its first line alone or on none."""

    def change(name, content):
        if not name.endswith("COPYRIGHT.txt"):
            return content
        text = content.replace(b"\r\n", b"\n")
        return text.replace(b"\n", b"\r\n", 1) if first_only else text

    return lambda work, original, broken: repack_zip(original, broken, change)


def every_member_a_day_later(work, original, broken):
    def change(member, content):
        member.mtime += A_DAY
        return member, content

    repack_archive(original, broken, change)


def named_nobody(work, original, broken):
    def change(member, content):
        member.uname, member.gname = "nobody", "nogroup"
        return member, content

    repack_archive(original, broken, change)


def an_empty_lib_folder(work, original, broken):
    with tarfile.open(original) as source:
        top = source.getmembers()[0].name.split("/")[0]
        folder = next(member for member in source.getmembers() if member.isdir())
    folder.name = f"{top}/lib"
    with tarfile.open(original) as source, tarfile.open(broken, "w:gz") as target:
        for member in source.getmembers():
            target.addfile(member, source.extractfile(member) if member.isfile() else None)
        target.addfile(folder)


def an_archive_whose_gzip_header_names_its_build(work, original, broken):
    """The same deflated bytes, with a comment (FCOMMENT) in the header."""
    packed = original.read_bytes()
    comment = b"/home/builder/modinv/build-package-linux-x86_64\0"
    broken.write_bytes(
        packed[:3] + bytes([packed[3] | 0x10]) + packed[4:10] + comment + packed[10:]
    )


def a_deb_whose_files_are_a_day_later(work, original, broken):
    def change(folder):
        for path in [folder, *folder.rglob("*")]:
            if "DEBIAN" not in path.parts:
                stamp = path.stat().st_mtime + A_DAY
                os.utime(path, (stamp, stamp))

    repack_deb(original, broken, change)


def a_deb_whose_data_is_gzipped_with_its_name_and_a_time(work, original, broken):
    """Its data.tar.gz as plain gzip compresses a file, the rest as made."""
    written = b"!<arch>\n"
    for name, header, content in ar_members(original.read_bytes()):
        if name == "data.tar.gz":
            packed = io.BytesIO()
            with gzip.GzipFile("data.tar", "wb", 9, packed, mtime=1766361600) as out:
                out.write(gzip.decompress(content))
            content = packed.getvalue()
            header = header[:48] + str(len(content)).ljust(10).encode() + header[58:]
        written += header + content + (b"\n" if len(content) & 1 else b"")
    broken.write_bytes(written)


def a_zip_readme_of_mode_0000(work, original, broken):
    with zipfile.ZipFile(original) as source, zipfile.ZipFile(broken, "w") as target:
        for entry in source.infolist():
            if entry.filename.endswith("README.txt"):
                entry.external_attr = 0o100000 << 16
            target.writestr(entry, source.read(entry))


def a_zip_comment_naming_its_build(work, original, broken):
    repack_zip(original, broken, lambda name, content: content)
    with zipfile.ZipFile(broken, "a") as target:
        target.comment = b"/home/builder/modinv/build-package-windows-x86_64"


def a_zip_whose_members_are_a_day_later(work, original, broken):
    with zipfile.ZipFile(original) as source, zipfile.ZipFile(broken, "w") as target:
        for entry in source.infolist():
            content = source.read(entry)
            year, month, day, *rest = entry.date_time
            entry.date_time = (year, month, day + 1 if day < 28 else 1, *rest)
            target.writestr(entry, content)


def an_rpm_of_a_day_later(work, original, broken):
    repacked_rpm(original, broken, later=A_DAY)


BREAKAGES = [
    Breakage(
        what="an s390x dialogue compiled for the z15 by a pragma, which no flag records",
        package="linux-s390x",
        patch="the-dialogue-for-the-z15",
        fails="test_instructions_of_the_oldest_processor",
    ),
    Breakage(
        what="the .deb's changelog entry with its text replaced",
        package="deb-amd64",
        change=a_changelog_entry_replaced,
        fails="test_changelog_as_packaging_changelog",
    ),
    Breakage(
        what="the .deb's changelog with an invented older entry",
        package="deb-arm64",
        change=an_invented_older_entry,
        fails="test_changelog_as_packaging_changelog",
    ),
    Breakage(
        what="the zip's COPYRIGHT.txt with CR LF on its first line alone",
        package="windows-x86_64",
        change=copyright_with_line_ends(first_only=True),
        fails="test_copyright",
    ),
    Breakage(
        what="the zip's COPYRIGHT.txt with no CR LF",
        package="windows-x86_64",
        change=copyright_with_line_ends(first_only=False),
        fails="test_copyright",
    ),
    Breakage(
        what="every member of an archive a day later than SOURCE_DATE_EPOCH",
        package="linux-riscv64",
        change=every_member_a_day_later,
        fails="test_members_as_promised",
    ),
    Breakage(
        what="archive members of uid 0 named nobody and nogroup",
        package="linux-aarch64",
        change=named_nobody,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an archive with an empty lib folder",
        package="linux-i686",
        change=an_empty_lib_folder,
        fails="test_members_as_promised",
    ),
    Breakage(
        what="an archive whose gzip header has a comment naming its build folder",
        package="linux-x86_64",
        change=an_archive_whose_gzip_header_names_its_build,
        fails="test_compressed_without_name_or_time",
    ),
    Breakage(
        what="a .deb whose files are a day later than SOURCE_DATE_EPOCH",
        package="deb-amd64",
        change=a_deb_whose_files_are_a_day_later,
        fails="test_members_as_promised",
    ),
    Breakage(
        what="a .deb whose data.tar.gz has a file name and a time",
        package="deb-arm64",
        change=a_deb_whose_data_is_gzipped_with_its_name_and_a_time,
        fails="test_members_as_promised",
    ),
    Breakage(
        what="the zip's README.txt of mode 0000",
        package="windows-x86_64",
        change=a_zip_readme_of_mode_0000,
        fails="test_member_kinds",
    ),
    Breakage(
        what="a zip comment naming its build folder",
        package="windows-x86_64",
        change=a_zip_comment_naming_its_build,
        fails="test_members_as_promised",
    ),
    Breakage(
        what="the zip's members a day later than SOURCE_DATE_EPOCH",
        package="windows-x86_64",
        change=a_zip_whose_members_are_a_day_later,
        fails="test_members_as_promised",
    ),
    Breakage(
        what="an RPM made a day later than SOURCE_DATE_EPOCH",
        package="rpm-aarch64",
        change=an_rpm_of_a_day_later,
        fails="test_member_kinds",
    ),
    Breakage(
        what="Depends asks for libc6 (>= 2.2.5), older than the program needs",
        package="deb-armhf",
        change=depends_on_an_older_glibc,
        fails="test_depends_as_dpkg_shlibdeps",
    ),
    Breakage(
        what="Installed-Size: 62000",
        package="deb-amd64",
        change=an_installed_size_of_62000,
        fails="test_installed_size_as_dpkg_gencontrol",
    ),
    Breakage(
        what="a .deb that conflicts with python3",
        package="deb-arm64",
        change=a_deb_that_conflicts_with_python,
        fails="test_control_fields",
    ),
    Breakage(
        what="a no-break space in a .deb's summary",
        package="deb-amd64",
        change=a_no_break_space_in_the_summary,
        fails="test_control_holds_to_its_files",
    ),
    Breakage(
        what="an RPM that conflicts with python3",
        package="rpm-x86_64",
        change=an_rpm_that_conflicts_with_python,
        fails="test_no_other_relations",
    ),
    Breakage(
        what="an RPM built without its requirements found",
        package="rpm-aarch64",
        change=an_rpm_that_requires_nothing,
        fails="test_requires_as_rpm_finds",
    ),
    Breakage(
        what="an RPM whose vendor is the",
        package="rpm-x86_64",
        change=an_rpm_of_the_vendor_the,
        fails="test_header_holds_to_its_files",
    ),
    Breakage(
        what="an RPM that records its build host",
        package="rpm-aarch64",
        change=an_rpm_that_records_its_build_host,
        fails="test_build_host_and_time",
    ),
    Breakage(
        what="an RPM right for every 64-bit integer",
        package="rpm-x86_64",
        change=an_rpm_right_for_every_64_bit_integer,
        fails="test_header_holds_to_its_files",
    ),
    Breakage(
        what="the Euclidean loop gives up after 20 rounds",
        package="linux-riscv64",
        patch="euclid-gives-up-after-10-rounds",
        fails="test_known_answers",
    ),
    Breakage(
        what="4 modulo 7 is wrong",
        package="linux-riscv64",
        patch="four-modulo-seven-wrong",
        fails="test_known_answers",
    ),
    Breakage(
        what="modulus 65537 alone answered wrong",
        package="deb-arm64",
        patch="modulus-65537-wrong",
        fails="test_known_answers",
    ),
    Breakage(
        what="a message changed on one machine",
        package="linux-ppc64le",
        patch="a-message-changed",
        fails="test_transcripts",
    ),
    Breakage(
        what="built for ARMv8, which a Cortex-A8 cannot run",
        package="linux-armv7l",
        patch="built-for-armv8",
        fails="test_transcripts",
        where={"runner": "oldest-processor"},
    ),
    Breakage(
        what="built without the stack protector",
        package="linux-x86_64",
        patch="without-the-stack-protector",
        fails="test_every_object_hardened",
    ),
    Breakage(
        what="main, the dialogue and the stdio console compiled without the stack protector",
        package="linux-x86_64",
        patch="three-objects-without-the-stack-protector",
        fails="test_every_object_hardened",
    ),
    Breakage(
        what="the inverse compiled without _FORTIFY_SOURCE",
        package="rpm-aarch64",
        patch="one-object-without-fortify-source",
        fails="test_every_object_hardened",
    ),
    Breakage(
        what="the .deb's program replaced by the RPM's",
        package="deb-amd64",
        change=the_rpms_program_in_the_deb,
        fails="test_the_very_program_of_its_build",
    ),
    Breakage(
        what="linked without RELRO",
        package="linux-x86_64",
        patch="without-relro",
        fails="test_self_contained_and_hardened",
    ),
    Breakage(
        what="the aarch64 program in the riscv64 archive",
        package="linux-riscv64",
        change=the_program_of_another_machine,
        fails="test_machine",
    ),
    Breakage(
        what="a dynamically linked program in the archive",
        package="linux-x86_64",
        patch="linked-dynamically",
        fails="test_self_contained_and_hardened",
    ),
    Breakage(
        what="owned by uid 1000, the program world-writable",
        package="linux-aarch64",
        change=owned_by_a_user_and_world_writable,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an unfilled @modinv_readme_running@ in the README",
        package="linux-i686",
        change=readme_left_unfilled,
        fails="test_filled_in",
    ),
    Breakage(
        what="the manual page reads modinv @PROJECT_VERSION@",
        package="linux-s390x",
        change=manual_left_unfilled,
        fails="test_filled_in",
    ),
    Breakage(
        what="the manual page of another version",
        package="linux-riscv64",
        change=manual_of_another_version,
        fails="test_manual_of_its_version",
    ),
    Breakage(
        what="an empty COPYRIGHT",
        package="linux-armv7l",
        change=an_empty_copyright,
        fails="test_copyright",
    ),
    Breakage(
        what=f"the control file says {OTHER_VERSION}",
        package="deb-amd64",
        change=control_of_another_version,
        fails="test_version",
    ),
    Breakage(
        what=f"the changelog says {OTHER_VERSION}",
        package="deb-arm64",
        change=changelog_of_another_version,
        fails="test_changelog_of_its_version",
    ),
    Breakage(
        what="Depends asks for libc6 (>= 2.38)",
        package="deb-armhf",
        change=depends_on_a_newer_glibc,
        fails="test_depends_promised",
    ),
    Breakage(
        what="a program that needs glibc 2.36",
        package="deb-amd64",
        patch="needs-glibc-2-36",
        fails="test_library_versions_promised",
    ),
    Breakage(
        what="members owned by uid 1000",
        package="deb-amd64",
        change=owned_by_a_user_in_a_deb,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an arm64 .deb under the armhf name",
        package="deb-armhf",
        change=an_arm64_deb_named_armhf,
        fails="test_architecture",
    ),
    Breakage(
        what="a GUI program, which opens no console",
        package="windows-x86_64",
        change=a_gui_program,
        fails="test_console_program",
    ),
    Breakage(
        what="the zip's README of another version",
        package="windows-x86_64",
        change=zip_readme_of_another_version,
        fails="test_readme",
    ),
    Breakage(
        what="the x86_64 archive's message changed, with the page beside it, which is not to blame",
        package="linux-x86_64",
        patch="a-message-changed",
        fails="test_transcripts",
        innocent="web",
    ),
    Breakage(
        what="a program that writes an escape sequence on a terminal alone",
        package="linux-i686",
        patch="bold-on-a-terminal",
        fails="test_on_a_terminal",
    ),
    Breakage(
        what="a .deb with a maintainer script",
        package="deb-arm64",
        change=a_maintainer_script,
        fails="test_no_maintainer_script",
    ),
    Breakage(
        what="a .deb of another maintainer",
        package="deb-amd64",
        change=another_maintainer,
        fails="test_control_holds_to_its_files",
    ),
    Breakage(
        what="a .deb with another summary",
        package="deb-armhf",
        change=another_summary,
        fails="test_control_holds_to_its_files",
    ),
    Breakage(
        what="an RPM with another summary",
        package="rpm-x86_64",
        change=an_rpm_with_another_summary,
        fails="test_header_holds_to_its_files",
    ),
    Breakage(
        what="an RPM whose License is not its licence file's",
        package="rpm-aarch64",
        change=an_rpm_under_another_licence,
        fails="test_header_holds_to_its_files",
    ),
    Breakage(
        what="a .deb whose description is not the RPM's, beside the RPM, which is not to blame",
        package="deb-amd64",
        change=a_deb_with_another_description,
        fails="test_packages_agree",
        innocent="rpm-x86_64",
    ),
    Breakage(
        what="the .deb's manual page gzipped with its name and a time",
        package="deb-arm64",
        change=a_manual_gzipped_with_its_name_and_a_time,
        fails="test_compressed_without_name_or_time",
    ),
    Breakage(
        what="the archive's manual page cut to its first half",
        package="linux-aarch64",
        change=a_manual_cut_in_half,
        fails="test_manual_as_rendered",
    ),
    Breakage(
        what="the archive's README with a wrong sentence in its body",
        package="linux-riscv64",
        change=a_readme_with_a_wrong_sentence,
        fails="test_readme",
    ),
    Breakage(
        what="the armhf .deb's program built for NEON, which ARMv7 need not have",
        package="deb-armhf",
        patch="built-for-neon",
        fails="test_transcripts",
        where={"runner": "oldest-processor"},
    ),
    Breakage(
        what="an RPM with a post-install script",
        package="rpm-aarch64",
        change=an_rpm_with_a_script,
        fails="test_no_scripts",
    ),
    Breakage(
        what="an RPM that requires python3",
        package="rpm-x86_64",
        change=an_rpm_that_requires_more,
        fails="test_requires_promised",
    ),
    Breakage(
        what="built for RV64GC with the bit-manipulation extensions",
        package="linux-riscv64",
        patch="built-with-bit-manipulation",
        fails="test_transcripts",
        where={"runner": "oldest-processor"},
    ),
    Breakage(
        what="a program built without optimisation, with debugging information, not stripped",
        package="linux-ppc64le",
        patch="a-debug-build",
        fails="test_release_build",
    ),
    Breakage(
        what="a program whose closing pause does not wait for Enter",
        package="linux-aarch64",
        patch="the-pause-without-its-enter",
        fails="test_pause_waits",
    ),
    Breakage(
        what="a .deb whose program's closing pause does not wait for Enter",
        package="deb-amd64",
        patch="the-pause-without-its-enter",
        fails="test_pause_waits",
    ),
    Breakage(
        what="a page without its Content-Security-Policy",
        package="web",
        change=a_page_without_its_policy,
        fails="test_policy_forbids_requests",
    ),
    Breakage(
        what="a page whose Content-Security-Policy allows connections",
        package="web",
        change=a_page_whose_policy_allows_connections,
        fails="test_policy_forbids_requests",
    ),
    Breakage(
        what="an archive with a link to /etc",
        package="linux-i686",
        change=a_link_to_etc,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an archive whose second bin/modinv is a link to /bin/sh",
        package="linux-x86_64",
        change=a_second_program_that_is_a_shell,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an archive with a member outside its folder",
        package="linux-armv7l",
        change=a_member_outside_its_folder,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an archive with a FIFO",
        package="linux-s390x",
        change=a_fifo,
        fails="test_member_kinds",
    ),
    Breakage(
        what="an s390x program whose build records -march=z13",
        package="linux-s390x",
        change=built_for_z13_as_its_build_records,
        fails="test_oldest_processor_by_its_build",
    ),
    Breakage(
        what="a zip with a member outside its folder",
        package="windows-x86_64",
        change=a_zip_member_outside_its_folder,
        fails="test_member_kinds",
    ),
    Breakage(
        what="a page that asks for an image from elsewhere",
        package="web",
        change=a_page_that_asks_for_more,
        fails="test_in_the_browser",
        where={"engine": "chromium", "mode": "behaviour"},
    ),
]


# Breakages of the folder rather than of a package: its SHA256SUMS, written
# by `sums` from the package's sum (digest) and name.
FOLDER_BREAKAGES = [
    FolderBreakage(
        what="a package missing from SHA256SUMS",
        package="linux-i686",
        sums=lambda digest, name: "",
        fails="test_its_sum",
        names="linux-i686",
    ),
    FolderBreakage(
        what="a wrong sum",
        package="rpm-x86_64",
        sums=lambda digest, name: f"{'0' * 64}  {name}\n",
        fails="test_its_sum",
        names="rpm-x86_64",
    ),
    FolderBreakage(
        what="a wrong sum in the second of two lines for a package, which sha256sum --check reads",
        package="deb-armhf",
        sums=lambda digest, name: f"{digest}  {name}\n{'0' * 64}  {name}\n",
        fails="test_its_sum",
        names="deb-armhf",
    ),
    FolderBreakage(
        what="a package that SHA256SUMS lists missing from the folder",
        package="linux-i686",
        sums=lambda digest, name: f"{digest}  {name}\n{'0' * 64}  {package_file('linux-x86_64')}\n",
        fails="test_in_the_folder",
        names="linux-x86_64",
    ),
    FolderBreakage(
        what="SHA256SUMS with CR LF line ends",
        package="deb-arm64",
        sums=lambda digest, name: f"{digest}  {name}\r\n",
        fails="test_sums_as_sha256sum_writes_them",
        names="",
    ),
]


def slug(what):
    return re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-")


def folder_of(work, name, content, sums=None, beside=None):
    """A folder with the one package and SHA256SUMS (its line, unless `sums`
    writes another), and the package `beside` as it was made, with its line."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=work))
    (folder / name).write_bytes(content)
    digest = hashlib.sha256(content).hexdigest()
    lines = f"{digest}  {name}\n" if sums is None else sums(digest, name)
    if beside:
        shutil.copy(beside, folder / beside.name)
        lines += f"{hashlib.sha256(beside.read_bytes()).hexdigest()}  {beside.name}\n"
    (folder / "SHA256SUMS").write_text(lines)
    return folder


def outcomes(folder, *options, environment=None):
    """The check run on the folder, with the `environment` added: each test
    that ran, as pytest reported it (release.outcomes: its name, its
    parameters, its outcome), the check's exit status and the end of what
    it printed."""
    report = folder.parent / f"{folder.name}.json"
    ran = subprocess.run(
        [sys.executable, "-m", "release", "check", folder, "-n", "0", "-q", "--partial"]
        + ["-p", "release.outcomes", f"--outcomes={report}", *options],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": python_path(SOURCE_DIR), **(environment or {})},
    )
    assert ran.returncode in (0, 1), f"the check could not run:\n{ran.stdout}{ran.stderr}"
    assert report.exists(), f"the check wrote no outcomes:\n{ran.stdout}{ran.stderr}"
    return json.loads(report.read_text()), ran.returncode, ran.stdout[-4000:]


def failures(tests, name=None, **params):
    """The tests that failed, of that name and with those parameters."""
    return [
        test
        for test in tests
        if test["outcome"] == "failed"
        and name in (None, test["name"])
        and all(test["params"].get(key) == value for key, value in params.items())
    ]


def described(tests):
    return [f"{test['name']} {test['params']}" for test in failures(tests)]


@pytest.fixture
def dist(folder):
    """The packages as made: the check's own folder (--packages)."""
    return folder


@pytest.fixture
def work(tmp_path):
    return tmp_path


@pytest.mark.parametrize("breakage", BREAKAGES, ids=[slug(row.what) for row in BREAKAGES])
def test_breakage_is_named(breakage, dist, work, shared):
    original = dist / package_file(breakage.package)
    environment = {}
    if breakage.patch:
        # Every row of the patch takes its package from the one copy.
        names = sorted({row.package for row in BREAKAGES if row.patch == breakage.patch})
        sources = made_once(shared, breakage.patch, names, breakage.patch)
        broken = sources / "dist" / original.name
        environment["MODINV_BUILDS"] = str(sources)
    else:
        broken = pathlib.Path(tempfile.mkdtemp(dir=work)) / original.name
        environment = breakage.change(work, original, broken) or {}
    # The page is checked against the program of this machine's archive; a
    # row may name a package, as made, to check beside the broken one, which
    # the check must not blame.
    innocent = breakage.innocent
    beside = f"linux-{platform.machine()}" if breakage.package == "web" else innocent
    beside = dist / package_file(beside) if beside else None
    folder = folder_of(work, original.name, broken.read_bytes(), beside=beside)
    # The test that must fail it alone, in the runs that the row names (the
    # check's every test has run on the packages as made), and every test of
    # a package there not to be blamed.
    test = breakage.fails
    chosen = " and ".join([test, *(breakage.where or {}).values()])
    chosen = ["-k", f"{chosen} or {innocent}" if innocent else chosen]
    tests, status, output = outcomes(folder, *chosen, environment=environment)
    assert status == 1, f"the check passed it:\n{output}"
    # A test of the whole folder, which takes no package, names them all.
    found = [
        failed
        for failed in failures(tests, test, **(breakage.where or {}))
        if failed["params"].get("package", breakage.package) == breakage.package
    ]
    assert found, f"no {test} on {breakage.package} failed, but {described(tests)}:\n{output}"
    if innocent:
        blamed = described(failures(tests, package=innocent))
        assert not blamed, f"the check blamed {innocent} too: {blamed}"


def made_again():
    """The packages that test_made_again_unchanged makes: of each kind that
    a patch goes to, the package that most patches go to. Each kind is made
    by a module of its own (linux.py, deb.py, rpm.py), and the copy, its
    environment and the command are the same for every package of a kind;
    that a package's bytes do not depend on where or how its build runs is
    the step reprotest's, in .ci/run, for every package."""
    patched = [row.package for row in BREAKAGES if row.patch]
    order = [package.name for package in packages()]
    chosen = {}
    for name in sorted(set(patched), key=lambda name: (-patched.count(name), order.index(name))):
        chosen.setdefault(kind_of(name), name)
    return sorted(chosen.values(), key=order.index)


@pytest.mark.parametrize("name", made_again(), ids=lambda name: name)
def test_made_again_unchanged(name, dist, shared):
    """A copy of the sources as a patch's is made, with no patch, makes the
    package as made, byte for byte: a broken program is built as the
    package's own."""
    made = made_once(shared, "unpatched", made_again()) / "dist" / package_file(name)
    assert made.read_bytes() == (dist / made.name).read_bytes(), f"{made.name} made again differs"


@pytest.mark.parametrize(
    "breakage", FOLDER_BREAKAGES, ids=[slug(row.what) for row in FOLDER_BREAKAGES]
)
def test_folder_breakage_is_named(breakage, dist, work):
    original = dist / package_file(breakage.package)
    folder = folder_of(work, original.name, original.read_bytes(), breakage.sums)
    tests, status, output = outcomes(folder, "-k", "test_folder.py")
    assert status == 1, f"the check passed it:\n{output}"
    test, culprit = breakage.fails, breakage.names
    # A test of one file takes it as its parameter; one of the whole folder, none.
    found = [
        failed
        for failed in failures(tests, test)
        if (package_file(culprit) in failed["params"].values() if culprit else not failed["params"])
    ]
    assert (
        found
    ), f"no {test} on {culprit or 'the folder'} failed, but {described(tests)}:\n{output}"


def test_the_packages_as_made_pass(dist):
    """Every test of every package, on the whole release."""
    ran = subprocess.run(
        [sys.executable, "-m", "release", "check", dist, "-q"],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": python_path(SOURCE_DIR)},
    )
    assert ran.returncode == 0, ran.stdout[-4000:] + ran.stderr[-2000:]
