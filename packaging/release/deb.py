"""The Debian package for a machine, modinv_VERSION_D.deb: the program built
with Debian's own flags for D (dpkg-buildflags, all of its hardening) and
linked as Debian links, with its manual page, copyright and changelog."""

import gzip
import io
import re
import subprocess
import tarfile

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
    run,
    same,
    same_copyright,
    same_words,
    summary_of,
    contact_of,
    maintainer_of,
    version_tuple,
)

PROGRAM = "usr/bin/modinv"
LINKING = "dynamic"
MANUAL = "usr/share/man/man1/modinv.1.gz"
DOC = "usr/share/doc/modinv"
MEMBERS = [
    PROGRAM,
    f"{DOC}/changelog.gz",
    f"{DOC}/copyright",
    MANUAL,
]


def packages(version, machines):
    return [
        Package(f"deb-{row['deb']}", "deb", row["machine"], f"modinv_{version}_{row['deb']}.deb")
        for row in machines
        if row["deb"]
    ]


def make_needs(package):
    needed = ["dpkg-dev", "file"]
    row = package.foreign
    if row:
        # dpkg-shlibdeps finds the dependencies in the real libraries.
        needed += [f"g++-{row['triplet']}"]
        needed += [f"{library}:{row['deb']}" for library in ("libc6", "libstdc++6", "libgcc-s1")]
    return needed


def check_needs(package):
    # qemu runs a foreign program against the cross compiler's libraries.
    row = package.foreign
    return ["lintian", "devscripts", "qemu-user"] + ([f"g++-{row['triplet']}"] if row else [])


def make(package, run):
    """Built with the flags that Debian builds its own packages with for that
    architecture, as debhelper would, with all of its hardening: immediate
    binding too. CMake reads no CPPFLAGS, so the preprocessor's go with the
    compiler's."""

    def debian(flags):
        return subprocess.run(
            ["dpkg-buildflags", "--get", flags],
            env={
                "PATH": "/usr/bin:/bin",
                "DEB_HOST_ARCH": package.row["deb"],
                "DEB_BUILD_MAINT_OPTIONS": "hardening=+all",
            },
            capture_output=True,
            text=True,
            check=True,
        ).stdout.strip()

    run(
        ["cmake", "--workflow", "--preset", "package-deb", "--fresh"],
        MODINV_ARCH=package.machine,
        CXXFLAGS=f"{debian('CXXFLAGS')} {debian('CPPFLAGS')}",
        LDFLAGS=debian("LDFLAGS"),
    )


def build_folder(package):
    return BUILDS / f"build-package-deb-{package.machine}"


def contents(path, work):
    """Its data's files by name."""
    unpacked = work / "unpacked"
    output_of(["dpkg-deb", "-x", path, unpacked])
    return files_in(unpacked)


def test_member_kinds(path):
    """Every member of its data a file or folder under ., once, root's, with
    modes 0755 (folders and the program) and 0644."""
    names = []
    for line in output_of(["dpkg-deb", "--contents", path]).splitlines():
        modes, owners, *_, name = line.split()
        names.append(name)
        inside(name, ".")
        if owners != "root/root" or modes not in ("drwxr-xr-x", "-rwxr-xr-x", "-rw-r--r--"):
            raise Fault(f"{name}: {modes} {owners}")
        if modes == "-rwxr-xr-x" and name != f"./{PROGRAM}":
            raise Fault(f"{name}: {modes}, but it is no program")
    once_each(names)


def field(path, name):
    return output_of(["dpkg-deb", "--field", path, name]).strip()


def test_architecture(path, row):
    same(field(path, "Architecture"), row["deb"])


def test_version(path, version):
    same(field(path, "Version"), version)


def test_depends_promised(path, promise):
    """The C and C++ libraries, no newer than promised."""
    depends = field(path, "Depends")
    found = re.fullmatch(
        r"libc6 \(>= ([0-9.]+)\), libgcc-s1 \(>= [0-9.]+\), libstdc\+\+6 \(>= ([0-9.]+)\)",
        depends,
    )
    if not found:
        raise Fault(f"Depends: {depends}")
    if version_tuple(found.group(1)) > promise[0]:
        raise Fault(f"Depends: {depends}: newer than glibc {dotted(promise[0])}")


def test_control_holds_to_its_files(path, files, manual):
    """The control file says what the files in the package say: its name
    and summary the manual page's NAME line, its maintainer the one who
    signed the changelog's latest entry, who is the copyright file's
    contact."""
    name, summary = summary_of(manual)
    same_words("Package", field(path, "Package"), name, "the manual page")
    description = field(path, "Description").splitlines()
    same_words("Description's summary", description[0], summary, "the manual page's NAME")
    changelog = gzip.decompress(files[f"{DOC}/changelog.gz"]).decode()
    same_words("Maintainer", field(path, "Maintainer"), maintainer_of(changelog), "the changelog")
    contact = contact_of(files[f"{DOC}/copyright"])
    same_words("Maintainer", field(path, "Maintainer"), contact, "the copyright file")


def test_no_maintainer_script(path):
    """Its control archive holds control and md5sums alone."""
    control = subprocess.run(
        ["dpkg-deb", "--ctrl-tarfile", str(path)], capture_output=True, check=True
    ).stdout
    with tarfile.open(fileobj=io.BytesIO(control)) as members:
        names = sorted(member.name for member in members if not member.isdir())
    if names != ["./control", "./md5sums"]:
        raise Fault(f"its control archive holds {' '.join(names)}")


def test_members(files):
    same(sorted(files), MEMBERS)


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
    if not first.startswith(f"modinv ({version}) "):
        raise Fault(f"it begins {first!r}")


def test_copyright(files):
    same_copyright(files[f"{DOC}/copyright"])


def test_manual_of_its_version(manual, version):
    manual_of_version(manual, version)


def test_lintian(path):
    """No error and no warning."""
    result = run(["lintian", "--fail-on", "error,warning", path], timeout=TOOL_TIME_LIMIT)
    if result.returncode != 0:
        raise Fault(result.stdout + result.stderr)
