"""The RPM for a machine, modinv-VERSION-1.R.rpm: the program linked
dynamically and hardened, as Fedora and openSUSE link theirs, with its
manual page and licence file."""

import re
import subprocess

from . import BUILDS, Package
from .checks import (
    TOOL_TIME_LIMIT,
    Fault,
    dotted,
    filled_in,
    files_in,
    inside,
    manual_of_version,
    once_each,
    output_of,
    plain,
    run,
    same,
    same_copyright,
    same_words,
    summary_of,
    CHANGELOG,
    contact_of,
    licence_of,
    maintainer_of,
    version_tuple,
)

PROGRAM = "usr/bin/modinv"
LINKING = "dynamic"
MANUAL = "usr/share/man/man1/modinv.1.gz"
LICENCE = "usr/share/licenses/modinv/copyright"
# rpmlint's findings that are left on purpose, each with its reason in
# docs/packaging.md; any other warning or error fails.
RPMLINT_ALLOWED = (
    "no-signature",
    "no-url-tag",
    "invalid-license",
    "no-manual-page-for-binary",
    "manpage-not-compressed",
)
# What its program may require: the C and C++ libraries, and rpm's own features.
REQUIRED = re.compile(
    r"(libc|libm|libgcc_s|libstdc\+\+|ld-linux\S*|ld64)\.so\S*|rpmlib\(.*|rtld\(GNU_HASH\)"
)


def packages(version, machines):
    return [
        Package(f"rpm-{row['rpm']}", "rpm", row["machine"], f"modinv-{version}-1.{row['rpm']}.rpm")
        for row in machines
        if row["rpm"]
    ]


def make_needs(package):
    return ["rpm"] + ([f"g++-{package.foreign['triplet']}"] if package.foreign else [])


def check_needs(package):
    row = package.foreign
    return ["rpm", "rpmlint", "cpio", "devscripts", "qemu-user"] + (
        [f"g++-{row['triplet']}"] if row else []
    )


def make(package, run):
    run(["cmake", "--workflow", "--preset", "package-rpm", "--fresh"], MODINV_ARCH=package.machine)


def build_folder(package):
    return BUILDS / f"build-package-rpm-{package.machine}"


def test_member_kinds(path):
    """Every file of its payload a plain file or folder under /usr, once,
    root's, with modes 0755 (its folder and the program) and 0644."""
    names = []
    for line in output_of(["rpm", "-qp", "--dump", path]).splitlines():
        name, _, _, _, mode, owner, group, *_ = line.split()
        names.append(name)
        inside(name, "/usr")
        plain(name, int(mode, 8))
        mode = int(mode, 8) & 0o7777
        wanted = 0o755 if name in (f"/{PROGRAM}", "/usr/share/licenses/modinv") else 0o644
        if (owner, group, mode) != ("root", "root", wanted):
            raise Fault(f"{name}: {mode:04o} {owner}/{group}")
    once_each(names)


def contents(path, work):
    """Its payload's files by name."""
    unpacked = work / "unpacked"
    unpacked.mkdir()
    payload = subprocess.run(["rpm2cpio", str(path)], capture_output=True)
    unpacking = subprocess.run(
        ["cpio", "-idm", "--quiet"], input=payload.stdout, cwd=unpacked, capture_output=True
    )
    if payload.returncode or unpacking.returncode:
        raise Fault((payload.stderr + unpacking.stderr).decode())
    return files_in(unpacked)


def query(path, form):
    return output_of(["rpm", "-qp", "--queryformat", form, path])


def test_architecture(path, row):
    same(query(path, "%{ARCH}"), row["rpm"])


def test_version(path, version):
    same(query(path, "%{VERSION}"), version)


def test_header_holds_to_its_files(path, files, manual, package):
    """Its header says what the files that its users read say: its name and
    summary the manual page's NAME line (the summary capitalised, as RPMs
    write theirs), its licence its licence file's, its vendor that file's
    copyright holder, its packager the contact of that file and the
    changelog's latest signer, its release its file's name's."""
    name, summary = summary_of(manual)
    same_words("NAME", query(path, "%{NAME}"), name, "the manual page")
    same_words("SUMMARY", query(path, "%{SUMMARY}"), summary[:1].upper() + summary[1:], "NAME")
    same_words("LICENSE", query(path, "%{LICENSE}"), licence_of(files[LICENCE]), LICENCE)
    vendor = query(path, "%{VENDOR}")
    if vendor not in " ".join(copyright_holders(files[LICENCE]).split()):
        raise Fault(f"VENDOR: {vendor!r}, whom {LICENCE} does not name as a holder")
    packager = query(path, "%{PACKAGER}")
    same_words("PACKAGER", packager, contact_of(files[LICENCE]), LICENCE)
    same_words("PACKAGER", packager, maintainer_of(CHANGELOG), "packaging/changelog")
    release = package.file.rsplit("-", 1)[1].split(".")[0]
    same_words("RELEASE", query(path, "%{RELEASE}"), release, "its file's name")


def copyright_holders(copyright_file):
    from debian.copyright import Copyright

    parsed = Copyright(copyright_file.decode().splitlines(keepends=True))
    return " ".join(paragraph.copyright for paragraph in parsed.all_files_paragraphs())


def test_no_scripts(path):
    """No scriptlet or trigger runs as root on the user's machine."""
    scripts = output_of(["rpm", "-qp", "--scripts", "--triggers", path]).strip()
    if scripts:
        raise Fault(scripts)


def test_requires_promised(path, promise):
    """The C and C++ libraries alone, no newer than promised."""
    requires = output_of(["rpm", "-qp", "--requires", path])
    for line in requires.splitlines():
        if not REQUIRED.fullmatch(line.split(" ")[0]):
            raise Fault(f"it requires {line}")
    for library, newest in zip(("GLIBC", "GLIBCXX"), promise):
        for found in re.findall(rf"\({library}_([0-9.]+)\)", requires):
            if version_tuple(found) > newest:
                raise Fault(f"it requires {library}_{found}, promised {dotted(newest)}")


def test_digests(path):
    output_of(["rpm", "-K", path])


def test_rpmlint(path):
    report = run(["rpmlint", path], timeout=TOOL_TIME_LIMIT).stdout
    for line in report.splitlines():
        found = re.match(r"^modinv\S*: [EW]: (\S+)", line)
        if found and found.group(1) not in RPMLINT_ALLOWED:
            raise Fault(line)
    if not re.search(r"^ *1 packages and 0 specfiles checked", report, re.MULTILINE):
        raise Fault(report)


def test_members(files):
    same(sorted(files), [PROGRAM, LICENCE, MANUAL])


def test_filled_in(files, manual):
    filled_in({"the licence file": files[LICENCE], "the manual page": manual})


def test_licence(files):
    same_copyright(files[LICENCE])


def test_manual_of_its_version(manual, version):
    manual_of_version(manual, version)
