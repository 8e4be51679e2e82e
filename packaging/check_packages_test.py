"""Breaks copies of the packages that make-packages.sh made, one fault each,
and requires check_packages.py to fail on each, naming the package and the
check that found the fault; then requires it to pass the packages as made.

Each breakage is a row of BREAKAGES: what it breaks, the package, how, and
the check that must name it; a fifth, where there is one, names a package
put beside it as made, which the check must not blame. A broken program is built here, from the
sources with one change, as the package's own build would build it; a
broken package is the package as made, taken apart and put together again.

Usage: check_packages_test.py [FOLDER]   (dist/ by default, as make-packages.sh left it)
"""

import concurrent.futures
import gzip
import hashlib
import io
import os
import pathlib
import platform
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

import pefile

import release

SOURCE_DIR = release.SOURCE_DIR
CHECK = [sys.executable, str(SOURCE_DIR / "packaging" / "check_packages.py")]
SOURCES = ["main.cpp", "dialogue.cpp", "modular_inverse.cpp", "stdio_buffer.cpp"]
# The version of the packages as made, which CMakeLists.txt gives, and one
# that they are not.
VERSION = release.version()
OTHER_VERSION = "0.0.1" if VERSION != "0.0.1" else "0.0.2"


def package_file(name):
    return next(package.file for package in release.packages() if package.name == name)


# Programs built with one change, linked as the package's program is.

HARDENED = ["-O2", "-fstack-protector-strong", "-D_FORTIFY_SOURCE=2", "-Wl,-z,relro,-z,now"]


def build_program(
    work, machine, edits=(), flags=(), linking="static", extra_source=None, strip=True
):
    """The program for `machine`, from the sources with each (file, old, new)
    of `edits` made, with the package's hardening and `flags`."""
    row = release.machine(machine)
    sources = pathlib.Path(tempfile.mkdtemp(dir=work))
    for name in SOURCES + ["dialogue.h", "modular_inverse.h", "stdio_buffer.h"]:
        shutil.copy(SOURCE_DIR / "src" / name, sources / name)
    for name, old, new in edits:
        text = (sources / name).read_text()
        if old not in text:
            raise SystemExit(f"check_packages_test.py: {name} no longer has {old!r}")
        (sources / name).write_text(text.replace(old, new))
    files = [str(sources / name) for name in SOURCES]
    if extra_source:
        (sources / "extra.cpp").write_text(extra_source)
        files.append(str(sources / "extra.cpp"))
    compiler = "g++" if machine == platform.machine() else f"{row['triplet']}-g++"
    if linking == "dynamic":
        linked = ["-fPIE", "-pie"]
    elif row["static-pie"] == "yes":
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
# the original package and the broken one to write), and the check that must
# name it. One that builds its folder itself returns that folder.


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
    with tarfile.open(SOURCE_DIR / "dist" / package_file("linux-aarch64")) as other:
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
    shutil.copy(SOURCE_DIR / "dist" / package_file("deb-arm64"), broken)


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


BREAKAGES = [
    (
        "the Euclidean loop gives up after 20 rounds",
        "linux-riscv64",
        euclid_gives_up_after_20_rounds,
        "known answers",
    ),
    ("4 modulo 7 is wrong", "linux-riscv64", four_modulo_seven_wrong, "known answers"),
    (
        "a message changed on one machine",
        "linux-ppc64le",
        a_message_changed,
        "every transcript case",
    ),
    (
        "built for ARMv8, which a Cortex-A8 cannot run",
        "linux-armv7l",
        built_for_armv8,
        "every transcript case, on the oldest processor promised",
    ),
    (
        "built without the stack protector",
        "linux-x86_64",
        without_the_stack_protector,
        "the very program of build-package-linux-x86_64",
    ),
    ("linked without RELRO", "linux-x86_64", without_relro, "self-contained and hardened"),
    (
        "the aarch64 program in the riscv64 archive",
        "linux-riscv64",
        the_program_of_another_machine,
        "its program is for riscv64",
    ),
    (
        "a dynamically linked program in the archive",
        "linux-x86_64",
        a_dynamic_program,
        "self-contained and hardened",
    ),
    (
        "owned by uid 1000, the program world-writable",
        "linux-aarch64",
        owned_by_a_user_and_world_writable,
        "its members",
    ),
    (
        "an unfilled @modinv_readme_running@ in the README",
        "linux-i686",
        readme_left_unfilled,
        "no unfilled @NAME@",
    ),
    (
        "the manual page reads modinv @PROJECT_VERSION@",
        "linux-s390x",
        manual_left_unfilled,
        "no unfilled @NAME@",
    ),
    (
        "the manual page of another version",
        "linux-riscv64",
        manual_of_another_version,
        f"its manual page is of {VERSION}",
    ),
    (
        "an empty COPYRIGHT",
        "linux-armv7l",
        an_empty_copyright,
        "its COPYRIGHT is packaging/copyright",
    ),
    (
        f"the control file says {OTHER_VERSION}",
        "deb-amd64",
        control_of_another_version,
        f"Version is {VERSION}",
    ),
    (
        f"the changelog says {OTHER_VERSION}",
        "deb-arm64",
        changelog_of_another_version,
        "its changelog",
    ),
    ("Depends asks for libc6 (>= 2.38)", "deb-armhf", depends_on_a_newer_glibc, "Depends"),
    (
        "a program that needs glibc 2.36",
        "deb-amd64",
        a_program_that_needs_glibc_2_36,
        "it asks for glibc 2.34",
    ),
    ("members owned by uid 1000", "deb-amd64", owned_by_a_user_in_a_deb, "its members"),
    (
        "an arm64 .deb under the armhf name",
        "deb-armhf",
        an_arm64_deb_named_armhf,
        "Architecture is armhf",
    ),
    ("a GUI program, which opens no console", "windows", a_gui_program, "a console program"),
    (
        "the zip's README of another version",
        "windows",
        zip_readme_of_another_version,
        f"its README.txt is of {VERSION}",
    ),
    (
        "the x86_64 archive's message changed, with the page beside it, which is not to blame",
        "linux-x86_64",
        a_message_changed_here,
        "every transcript case",
        "web",
    ),
    (
        "a program that writes an escape sequence on a terminal alone",
        "linux-i686",
        bold_on_a_terminal,
        "the worked example typed on a terminal",
    ),
    (
        "a .deb with a maintainer script",
        "deb-arm64",
        a_maintainer_script,
        "no maintainer script",
    ),
    ("a .deb of another maintainer", "deb-amd64", another_maintainer, "its control file as"),
    ("a .deb with another summary", "deb-armhf", another_summary, "its control file as"),
    (
        "built for RV64GC with the bit-manipulation extensions",
        "linux-riscv64",
        built_with_bit_manipulation,
        "every transcript case, on the oldest processor promised",
    ),
    (
        "a program built without optimisation, with debugging information, not stripped",
        "linux-ppc64le",
        a_debug_build,
        "the release build's: stripped, with no debugging information",
    ),
    (
        "a program whose closing pause does not wait for Enter",
        "linux-aarch64",
        a_pause_that_does_not_wait,
        "the closing pause waits for Enter",
    ),
    (
        "a .deb whose program's closing pause does not wait for Enter",
        "deb-amd64",
        a_deb_whose_pause_does_not_wait,
        "the closing pause waits for Enter",
    ),
    (
        "a page without its Content-Security-Policy",
        "web",
        a_page_without_its_policy,
        "its Content-Security-Policy forbids every request",
    ),
    (
        "a page whose Content-Security-Policy allows connections",
        "web",
        a_page_whose_policy_allows_connections,
        "its Content-Security-Policy forbids every request",
    ),
    ("an archive with a link to /etc", "linux-i686", a_link_to_etc, "its members"),
    (
        "an archive whose second bin/modinv is a link to /bin/sh",
        "linux-x86_64",
        a_second_program_that_is_a_shell,
        "its members",
    ),
    (
        "an archive with a member outside its folder",
        "linux-armv7l",
        a_member_outside_its_folder,
        "its members",
    ),
    ("an archive with a FIFO", "linux-s390x", a_fifo, "its members"),
    (
        "a zip with a member outside its folder",
        "windows",
        a_zip_member_outside_its_folder,
        "its members",
    ),
    (
        "a page that asks for an image from elsewhere",
        "web",
        a_page_that_asks_for_more,
        "the end of input, run again, pasted lines, nothing requested",
    ),
]

# Breakages of the folder rather than of a package: the SHA256SUMS line that
# each writes (None: none), and whether the check is of a whole release.
FOLDER_BREAKAGES = [
    (
        "a package missing from SHA256SUMS",
        "linux-i686",
        lambda digest, name: None,
        "listed in SHA256SUMS",
        True,
    ),
    (
        "a wrong sum",
        "rpm-x86_64",
        lambda digest, name: f"{'0' * 64}  {name}\n",
        "its sum in SHA256SUMS",
        True,
    ),
    (
        "a wrong sum in the first of two lines for a package",
        "deb-armhf",
        lambda digest, name: f"{'0' * 64}  {name}\n{digest}  {name}\n",
        "sha256sum --check SHA256SUMS",
        True,
    ),
    (
        "a package missing with its line in SHA256SUMS:"
        " the x86_64 archive beside the i686 one alone",
        "linux-i686",
        lambda digest, name: f"{digest}  {name}\n",
        "",
        False,
    ),
]


def folder_of(work, name, content, sums_line=None, beside=None):
    """A folder with the one package and its line in SHA256SUMS, and the
    package `beside` as it was made, with its line."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=work))
    (folder / name).write_bytes(content)
    digest = hashlib.sha256(content).hexdigest()
    line = f"{digest}  {name}\n" if sums_line is None else sums_line(digest, name)
    if beside:
        shutil.copy(beside, folder / beside.name)
        line = (line or "") + f"{hashlib.sha256(beside.read_bytes()).hexdigest()}  {beside.name}\n"
    (folder / "SHA256SUMS").write_text(line or "")
    return folder


def check_fails_naming(folder, culprit, check, partial):
    ran = subprocess.run(
        CHECK + (["--partial"] if partial else []) + [str(folder)], capture_output=True, text=True
    )
    lines = ran.stdout.splitlines()
    named = [line for line in lines if line.startswith(f"check-packages: {culprit}: {check}")]
    if ran.returncode == 0:
        return "the check passed it"
    if not named:
        return "the check did not name it:\n" + "\n".join(
            line for line in lines if line.startswith("check-packages:")
        )
    return None


def try_breakage(work, dist, row):
    what, name, breaks, check, *innocent = row
    original = dist / package_file(name)
    broken = pathlib.Path(tempfile.mkdtemp(dir=work)) / original.name
    breaks(work, original, broken)
    # The page is checked against the program of this machine's archive; a
    # row may name a package, as made, to check beside the broken one, which
    # the check must not blame.
    beside = dist / package_file(f"linux-{platform.machine()}") if name == "web" else None
    beside = dist / package_file(innocent[0]) if innocent else beside
    folder = folder_of(work, original.name, broken.read_bytes(), beside=beside)
    fault = check_fails_naming(folder, original.name, check, partial=True)
    if not fault and innocent:
        fault = check_spares(folder, beside.name)
    return what, original.name, fault


def check_spares(folder, innocent):
    ran = subprocess.run(CHECK + ["--partial", str(folder)], capture_output=True, text=True)
    blamed = [
        line for line in ran.stdout.splitlines() if line.startswith(f"check-packages: {innocent}:")
    ]
    return f"the check blamed {innocent} too:\n" + "\n".join(blamed) if blamed else None


def try_folder_breakage(work, dist, row):
    what, name, sums_line, check, partial = row
    original = dist / package_file(name)
    folder = folder_of(work, original.name, original.read_bytes(), sums_line)
    culprit = original.name if partial else package_file("linux-x86_64")
    return what, culprit, check_fails_naming(folder, culprit, check or "in the folder", partial)


def main():
    if len(sys.argv) > 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    dist = pathlib.Path(sys.argv[1] if len(sys.argv) == 2 else SOURCE_DIR / "dist").resolve()
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        # As many checks at once as there are cores: each runs its programs
        # side by side already.
        cores = len(os.sched_getaffinity(0))
        with concurrent.futures.ThreadPoolExecutor(max_workers=cores) as pool:
            tries = [pool.submit(try_breakage, work, dist, row) for row in BREAKAGES]
            tries += [pool.submit(try_folder_breakage, work, dist, row) for row in FOLDER_BREAKAGES]
            for done in tries:
                what, culprit, fault = done.result()
                if fault:
                    print(f"FAILED: {what} ({culprit}): {fault}")
                    failures += 1
                else:
                    print(f"ok: {what}: the check names {culprit}")
    whole = subprocess.run(CHECK + [str(dist)], capture_output=True, text=True)
    if whole.returncode != 0:
        print(whole.stdout[-3000:])
        print("FAILED: the packages as made")
        failures += 1
    else:
        print("ok: the packages as made pass")
    total = len(BREAKAGES) + len(FOLDER_BREAKAGES) + 1
    print(f"{total - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
