"""The gate's own proof: it breaks copies of the packages as made, one fault
each, and requires the check (python3 -m release check) to fail on each,
naming the package and the test that found the fault; then requires it to
pass the packages as made.

Each breakage is a row of BREAKAGES: what it breaks, the package, how, and
the test that must fail on it (its name, or its name with its parameters); a
fifth, where there is one, names a package put beside it as made, which the
check must not blame. A broken program is built here, from the sources with
one change, as the package's own build would build it; a broken package is
the package as made, taken apart and put together again, or, for an RPM,
packed again by CPack from its build with one setting changed.

Run as python3 -m release breakages [FOLDER] (dist/ by default, as
make-packages.sh left it), with pytest's options: -k fifo runs one.
"""

import gzip
import hashlib
import io
import os
import pathlib
import platform
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree
import zipfile

import pefile
import pytest

from . import SOURCE_DIR, packages, version
from .rpm import build_folder as rpm_build_folder

SOURCES = ["main.cpp", "dialogue.cpp", "modular_inverse.cpp", "stdio_buffer.cpp"]
# The version of the packages as made, which CMakeLists.txt gives, and one
# that they are not.
VERSION = version()
OTHER_VERSION = "0.0.1" if VERSION != "0.0.1" else "0.0.2"


def package_file(name):
    return next(package.file for package in packages() if package.name == name)


# Programs built with one change, linked as the package's program is.

HARDENED = ["-O2", "-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-Wl,-z,relro,-z,now"]


def build_program(
    work, machine, edits=(), flags=(), linking="static", extra_source=None, strip=True
):
    """The program for `machine`, from the sources with each (file, old, new)
    of `edits` made, with the package's hardening and `flags`."""
    row = next(p.row for p in packages() if p.machine == machine)
    sources = pathlib.Path(tempfile.mkdtemp(dir=work))
    for name in SOURCES + ["dialogue.h", "modular_inverse.h", "stdio_buffer.h"]:
        shutil.copy(SOURCE_DIR / "src" / name, sources / name)
    for name, old, new in edits:
        text = (sources / name).read_text()
        if old not in text:
            raise SystemExit(f"breakages.py: {name} no longer has {old!r}")
        (sources / name).write_text(text.replace(old, new))
    files = [str(sources / name) for name in SOURCES]
    if extra_source:
        (sources / "extra.cpp").write_text(extra_source)
        files.append(str(sources / "extra.cpp"))
    compiler = "g++" if machine == platform.machine() else f"{row['triplet']}-g++"
    if linking == "dynamic":
        linked = ["-fPIE", "-pie"]
    elif row["static-pie"]:
        linked = ["-fPIE", "-static-pie"]
    else:
        linked = ["-static"]
    program = sources / "modinv"
    subprocess.run(
        [compiler, "-std=c++17", *HARDENED, *linked, *flags, *files, "-o", str(program)]
        + (["-s"] if strip else []),
        check=True,
        capture_output=True,
    )
    return program.read_bytes()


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


def program_replaced(program):
    def change(folder):
        (folder / "usr/bin/modinv").write_bytes(program)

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


def euclid_gives_up_after_20_rounds(work, original, broken):
    program = build_program(
        work,
        "riscv64",
        [
            (
                "modular_inverse.cpp",
                "    for (;;) {\n        if (current.remainder <= 1) {",
                "    for (int round = 0; round < 10; ++round) {\n"
                "        if (current.remainder <= 1) {",
            ),
            (
                "modular_inverse.cpp",
                "        advance(current, previous);\n    }\n}",
                "        advance(current, previous);\n    }\n    return current;\n}",
            ),
        ],
    )
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def four_modulo_seven_wrong(work, original, broken):
    program = build_program(
        work,
        "riscv64",
        [
            (
                "modular_inverse.cpp",
                "    const std::uint32_t divisor = magnitude(modulus);",
                "    if (integer == 4 && modulus == 7) {\n        return 3;\n    }\n"
                "    const std::uint32_t divisor = magnitude(modulus);",
            )
        ],
    )
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def bold_on_a_terminal(work, original, broken):
    """Through a pipe the output is the same; on a terminal it starts with an
    escape sequence that no transcript shows."""
    program = build_program(
        work,
        "i686",
        [
            ("main.cpp", "#include <cstdio>\n", "#include <cstdio>\n#include <unistd.h>\n"),
            (
                "main.cpp",
                "    StdioBuffer keyboard(stdin);\n",
                '    if (isatty(1) != 0) {\n        std::fputs("\\033[1m", stdout);\n    }\n'
                "    StdioBuffer keyboard(stdin);\n",
            ),
        ],
    )
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def a_message_changed_here(work, original, broken):
    program = build_program(work, "x86_64", [("dialogue.cpp", "Press Enter...", "Press Enter..!")])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def a_message_changed(work, original, broken):
    program = build_program(work, "ppc64le", [("dialogue.cpp", "Press Enter...", "Press Enter..!")])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def built_for_armv8(work, original, broken):
    program = build_program(work, "armv7l", flags=["-march=armv8-a", "-mfpu=neon-fp-armv8"])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def without_the_stack_protector(work, original, broken):
    program = build_program(work, "x86_64", flags=["-fno-stack-protector"])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def without_relro(work, original, broken):
    program = build_program(work, "x86_64", flags=["-Wl,-z,norelro"])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def the_program_of_another_machine(work, original, broken):
    with tarfile.open(original.parent / package_file("linux-aarch64")) as other:
        program = next(
            other.extractfile(member).read()
            for member in other.getmembers()
            if member.name.endswith("bin/modinv")
        )
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def a_dynamic_program(work, original, broken):
    program = build_program(work, "x86_64", linking="dynamic")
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


def a_program_that_needs_glibc_2_36(work, original, broken):
    program = build_program(
        work,
        "x86_64",
        linking="dynamic",
        extra_source=(
            "#include <cstdlib>\n"
            "// arc4random came with glibc 2.36.\n"
            "__attribute__((constructor)) static void stir() { static_cast<void>(arc4random()); }\n"
        ),
    )
    repack_deb(original, broken, program_replaced(program))


def owned_by_a_user_in_a_deb(work, original, broken):
    repack_deb(original, broken, owned_by_a_user, as_root=False)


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


# The closing pause's second read gone: after the integer's line the program
# ends without waiting for Enter.
PAUSE_WITHOUT_ENTER = (
    "dialogue.cpp",
    "        input_.get();\n        input_.get();\n",
    "        input_.get();\n",
)


def built_with_bit_manipulation(work, original, broken):
    """For RISC-V's Zba, Zbb and Zbs, which RV64GC lacks and qemu's rv64 has."""
    program = build_program(work, "riscv64", flags=["-march=rv64gc_zba_zbb_zbs"])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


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


def built_with_neon(work, original, broken):
    """Debian's armhf is ARMv7 with VFPv3, and NEON is optional there."""
    program = build_program(work, "armv7l", flags=["-mfpu=neon-vfpv4"], linking="dynamic")
    repack_deb(original, broken, program_replaced(program))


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


def a_debug_build(work, original, broken):
    program = build_program(work, "ppc64le", flags=["-O0", "-g"], strip=False)
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def a_pause_that_does_not_wait(work, original, broken):
    program = build_program(work, "aarch64", [PAUSE_WITHOUT_ENTER])
    repack_archive(original, broken, archive_member("bin/modinv", lambda _: program))


def a_deb_whose_pause_does_not_wait(work, original, broken):
    program = build_program(work, "x86_64", [PAUSE_WITHOUT_ENTER], linking="dynamic")
    repack_deb(original, broken, program_replaced(program))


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


def repacked_rpm(original, broken, *settings):
    """The RPM packed again by CPack from its own build, with each setting
    (a line of CMake) added to its CPackConfig.cmake."""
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
        env={**os.environ, "SOURCE_DATE_EPOCH": epoch or "0", "MODINV_ARCH": package.machine},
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


BREAKAGES = [
    (
        "the Euclidean loop gives up after 20 rounds",
        "linux-riscv64",
        euclid_gives_up_after_20_rounds,
        "test_known_answers",
    ),
    ("4 modulo 7 is wrong", "linux-riscv64", four_modulo_seven_wrong, "test_known_answers"),
    ("a message changed on one machine", "linux-ppc64le", a_message_changed, "test_transcripts"),
    (
        "built for ARMv8, which a Cortex-A8 cannot run",
        "linux-armv7l",
        built_for_armv8,
        "test_transcripts[linux-armv7l-oldest-processor]",
    ),
    (
        "built without the stack protector",
        "linux-x86_64",
        without_the_stack_protector,
        "test_the_very_program_of_its_build",
    ),
    ("linked without RELRO", "linux-x86_64", without_relro, "test_self_contained_and_hardened"),
    (
        "the aarch64 program in the riscv64 archive",
        "linux-riscv64",
        the_program_of_another_machine,
        "test_machine",
    ),
    (
        "a dynamically linked program in the archive",
        "linux-x86_64",
        a_dynamic_program,
        "test_self_contained_and_hardened",
    ),
    (
        "owned by uid 1000, the program world-writable",
        "linux-aarch64",
        owned_by_a_user_and_world_writable,
        "test_member_kinds",
    ),
    (
        "an unfilled @modinv_readme_running@ in the README",
        "linux-i686",
        readme_left_unfilled,
        "test_filled_in",
    ),
    (
        "the manual page reads modinv @PROJECT_VERSION@",
        "linux-s390x",
        manual_left_unfilled,
        "test_filled_in",
    ),
    (
        "the manual page of another version",
        "linux-riscv64",
        manual_of_another_version,
        "test_manual_of_its_version",
    ),
    ("an empty COPYRIGHT", "linux-armv7l", an_empty_copyright, "test_copyright"),
    (
        f"the control file says {OTHER_VERSION}",
        "deb-amd64",
        control_of_another_version,
        "test_version",
    ),
    (
        f"the changelog says {OTHER_VERSION}",
        "deb-arm64",
        changelog_of_another_version,
        "test_changelog_of_its_version",
    ),
    (
        "Depends asks for libc6 (>= 2.38)",
        "deb-armhf",
        depends_on_a_newer_glibc,
        "test_depends_promised",
    ),
    (
        "a program that needs glibc 2.36",
        "deb-amd64",
        a_program_that_needs_glibc_2_36,
        "test_library_versions_promised",
    ),
    ("members owned by uid 1000", "deb-amd64", owned_by_a_user_in_a_deb, "test_member_kinds"),
    (
        "an arm64 .deb under the armhf name",
        "deb-armhf",
        an_arm64_deb_named_armhf,
        "test_architecture",
    ),
    ("a GUI program, which opens no console", "windows", a_gui_program, "test_console_program"),
    (
        "the zip's README of another version",
        "windows",
        zip_readme_of_another_version,
        "test_readme",
    ),
    (
        "the x86_64 archive's message changed, with the page beside it, which is not to blame",
        "linux-x86_64",
        a_message_changed_here,
        "test_transcripts",
        "web",
    ),
    (
        "a program that writes an escape sequence on a terminal alone",
        "linux-i686",
        bold_on_a_terminal,
        "test_on_a_terminal",
    ),
    (
        "a .deb with a maintainer script",
        "deb-arm64",
        a_maintainer_script,
        "test_no_maintainer_script",
    ),
    (
        "a .deb of another maintainer",
        "deb-amd64",
        another_maintainer,
        "test_control_holds_to_its_files",
    ),
    (
        "a .deb with another summary",
        "deb-armhf",
        another_summary,
        "test_control_holds_to_its_files",
    ),
    (
        "an RPM with another summary",
        "rpm-x86_64",
        an_rpm_with_another_summary,
        "test_header_holds_to_its_files",
    ),
    (
        "an RPM whose License is not its licence file's",
        "rpm-aarch64",
        an_rpm_under_another_licence,
        "test_header_holds_to_its_files",
    ),
    (
        "a .deb whose description is not the RPM's, with the RPM beside it, which is not to blame",
        "deb-amd64",
        a_deb_with_another_description,
        "test_packages_agree",
        "rpm-x86_64",
    ),
    (
        "the .deb's manual page gzipped with its name and a time",
        "deb-arm64",
        a_manual_gzipped_with_its_name_and_a_time,
        "test_compressed_without_name_or_time",
    ),
    (
        "the archive's manual page cut to its first half",
        "linux-aarch64",
        a_manual_cut_in_half,
        "test_manual_as_rendered",
    ),
    (
        "the archive's README with a wrong sentence in its body",
        "linux-riscv64",
        a_readme_with_a_wrong_sentence,
        "test_readme",
    ),
    (
        "the armhf .deb's program built for NEON, which ARMv7 need not have",
        "deb-armhf",
        built_with_neon,
        "test_transcripts[deb-armhf-oldest-processor]",
    ),
    ("an RPM with a post-install script", "rpm-aarch64", an_rpm_with_a_script, "test_no_scripts"),
    (
        "an RPM that requires python3",
        "rpm-x86_64",
        an_rpm_that_requires_more,
        "test_requires_promised",
    ),
    (
        "built for RV64GC with the bit-manipulation extensions",
        "linux-riscv64",
        built_with_bit_manipulation,
        "test_transcripts[linux-riscv64-oldest-processor]",
    ),
    (
        "a program built without optimisation, with debugging information, not stripped",
        "linux-ppc64le",
        a_debug_build,
        "test_release_build",
    ),
    (
        "a program whose closing pause does not wait for Enter",
        "linux-aarch64",
        a_pause_that_does_not_wait,
        "test_pause_waits",
    ),
    (
        "a .deb whose program's closing pause does not wait for Enter",
        "deb-amd64",
        a_deb_whose_pause_does_not_wait,
        "test_pause_waits",
    ),
    (
        "a page without its Content-Security-Policy",
        "web",
        a_page_without_its_policy,
        "test_policy_forbids_requests",
    ),
    (
        "a page whose Content-Security-Policy allows connections",
        "web",
        a_page_whose_policy_allows_connections,
        "test_policy_forbids_requests",
    ),
    ("an archive with a link to /etc", "linux-i686", a_link_to_etc, "test_member_kinds"),
    (
        "an archive whose second bin/modinv is a link to /bin/sh",
        "linux-x86_64",
        a_second_program_that_is_a_shell,
        "test_member_kinds",
    ),
    (
        "an archive with a member outside its folder",
        "linux-armv7l",
        a_member_outside_its_folder,
        "test_member_kinds",
    ),
    ("an archive with a FIFO", "linux-s390x", a_fifo, "test_member_kinds"),
    (
        "an s390x program whose build records -march=z13",
        "linux-s390x",
        built_for_z13_as_its_build_records,
        "test_oldest_processor_by_its_build",
    ),
    (
        "a zip with a member outside its folder",
        "windows",
        a_zip_member_outside_its_folder,
        "test_member_kinds",
    ),
    (
        "a page that asks for an image from elsewhere",
        "web",
        a_page_that_asks_for_more,
        "test_in_the_browser[web-chromium-behaviour]",
    ),
]

# Breakages of the folder rather than of a package: the package, the
# SHA256SUMS that each writes for it from its sum (digest) and name, the test
# that must fail, and the package that it must name.
FOLDER_BREAKAGES = [
    (
        "a package missing from SHA256SUMS",
        "linux-i686",
        lambda digest, name: "",
        "test_its_sum",
        "linux-i686",
    ),
    (
        "a wrong sum",
        "rpm-x86_64",
        lambda digest, name: f"{'0' * 64}  {name}\n",
        "test_its_sum",
        "rpm-x86_64",
    ),
    (
        "a wrong sum in the second of two lines for a package, which sha256sum --check reads",
        "deb-armhf",
        lambda digest, name: f"{digest}  {name}\n{'0' * 64}  {name}\n",
        "test_its_sum",
        "deb-armhf",
    ),
    (
        "a package that SHA256SUMS lists missing from the folder",
        "linux-i686",
        lambda digest, name: f"{digest}  {name}\n{'0' * 64}  {package_file('linux-x86_64')}\n",
        "test_in_the_folder",
        "linux-x86_64",
    ),
    (
        "SHA256SUMS with CR LF line ends",
        "deb-arm64",
        lambda digest, name: f"{digest}  {name}\r\n",
        "test_sums_as_sha256sum_writes_them",
        "",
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


def failed_tests(folder, *options, environment=None):
    """The check run on the folder, with the `environment` added: the names
    of the tests that failed or erred, with their parameters, and what it
    printed."""
    report = folder.parent / f"{folder.name}.xml"
    ran = subprocess.run(
        [sys.executable, "-m", "release", "check", folder, "-n", "0", "-q", "--partial"]
        + [f"--junitxml={report}", *options],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": str(SOURCE_DIR / "packaging"), **(environment or {})},
    )
    failed = []
    if report.exists():
        for case in xml.etree.ElementTree.parse(report).iter("testcase"):
            if case.find("failure") is not None or case.find("error") is not None:
                failed.append(case.get("name"))
    assert ran.returncode in (0, 1), f"the check could not run:\n{ran.stdout}{ran.stderr}"
    return failed, ran.returncode, ran.stdout[-4000:]


def names(failed, test, package):
    """Whether a failed test is `test` (or `test[...]` with its parameters) on
    `package`; a test of the whole folder, which has none, names them all."""
    for name in failed:
        base, _, parameters = name.partition("[")
        if name == test or (base == test and parameters.startswith(package)):
            return True
    return False


@pytest.fixture
def dist(folder):
    """The packages as made: the check's own folder (--packages)."""
    return folder


@pytest.fixture
def work(tmp_path):
    return tmp_path


@pytest.mark.parametrize("breakage", BREAKAGES, ids=[slug(row[0]) for row in BREAKAGES])
def test_breakage_is_named(breakage, dist, work):
    what, name, breaks, test, *innocent = breakage
    original = dist / package_file(name)
    broken = pathlib.Path(tempfile.mkdtemp(dir=work)) / original.name
    environment = breaks(work, original, broken)
    # The page is checked against the program of this machine's archive; a
    # row may name a package, as made, to check beside the broken one, which
    # the check must not blame.
    beside = dist / package_file(f"linux-{platform.machine()}") if name == "web" else None
    beside = dist / package_file(innocent[0]) if innocent else beside
    folder = folder_of(work, original.name, broken.read_bytes(), beside=beside)
    # The test that must fail it alone (the check's every test has run on the
    # packages as made), and every test of a package there not to be blamed.
    chosen = ["-k", f"{test} or {innocent[0]}" if innocent else test]
    failed, status, output = failed_tests(folder, *chosen, environment=environment)
    assert status == 1, f"the check passed it:\n{output}"
    assert names(failed, test, name), f"no {test} on {name} failed, but {failed}:\n{output}"
    if innocent:
        blamed = [test for test in failed if f"[{innocent[0]}" in test]
        assert not blamed, f"the check blamed {innocent[0]} too: {blamed}"


@pytest.mark.parametrize(
    "breakage", FOLDER_BREAKAGES, ids=[slug(row[0]) for row in FOLDER_BREAKAGES]
)
def test_folder_breakage_is_named(breakage, dist, work):
    what, name, sums, test, culprit = breakage
    original = dist / package_file(name)
    folder = folder_of(work, original.name, original.read_bytes(), sums)
    failed, status, output = failed_tests(folder, "-k", "test_folder.py")
    assert status == 1, f"the check passed it:\n{output}"
    assert names(failed, test, culprit), f"no {test} on {culprit} failed, but {failed}:\n{output}"


def test_the_packages_as_made_pass(dist):
    """Every test of every package, on the whole release."""
    ran = subprocess.run(
        [sys.executable, "-m", "release", "check", dist, "-q"],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": str(SOURCE_DIR / "packaging")},
    )
    assert ran.returncode == 0, ran.stdout[-4000:] + ran.stderr[-2000:]
