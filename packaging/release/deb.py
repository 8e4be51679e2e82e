"""The Debian package for a machine, modinv_VERSION_D.deb: the program built
with Debian's own flags for D (dpkg-buildflags, all of its hardening) and
linked as Debian links, with its manual page, copyright and changelog."""

import gzip
import io
import pathlib
import re
import subprocess
import tarfile
import tempfile

from . import BUILDS, SOURCE_DIR, Kind, Package
from .checks import CHANGELOG, ar_entries, files_in, output_of

DOC = "usr/share/doc/modinv"
KIND = Kind(
    name="deb",
    members=(
        "usr/bin/modinv",
        f"{DOC}/changelog.gz",
        f"{DOC}/copyright",
        "usr/share/man/man1/modinv.1.gz",
    ),
    program="usr/bin/modinv",
    copyright=f"{DOC}/copyright",
    manual="usr/share/man/man1/modinv.1.gz",
    linking="dynamic",
)
# Its control archive's members: no maintainer script.
CONTROL_MEMBERS = ("control", "md5sums")
# The fields of its control file, and no other: no Conflicts, Breaks,
# Replaces, Provides, Essential or Pre-Depends, none of which it needs.
CONTROL_FIELDS = (
    "Package",
    "Version",
    "Architecture",
    "Maintainer",
    "Installed-Size",
    "Depends",
    "Section",
    "Priority",
    "Description",
)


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
    return ["lintian", "devscripts", "dpkg-dev", "qemu-user"] + (
        [f"g++-{row['triplet']}"] if row else []
    )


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
    with_installed_size_of_dpkg(SOURCE_DIR / "dist" / package.file, package.row["deb"])


def installed_size(path, architecture):
    """The Installed-Size of a .deb's data as dpkg-gencontrol computes it,
    as Debian's own packages get it: each file's size in KiB, rounded up,
    and 1 for each folder."""
    with tempfile.TemporaryDirectory() as folder:
        output_of(["dpkg-deb", "-x", path, f"{folder}/data"])
        debian = pathlib.Path(folder) / "debian"
        debian.mkdir()
        (debian / "control").write_text(
            "Source: modinv\nMaintainer: -\n\nPackage: modinv\nArchitecture: any\n"
            "Description: -\n -\n"
        )
        (debian / "changelog").write_text(CHANGELOG)
        control = subprocess.run(
            ["dpkg-gencontrol", "-pmodinv", "-Pdata", "-O"],
            cwd=folder,
            env={"PATH": "/usr/bin:/bin", "DEB_HOST_ARCH": architecture},
            capture_output=True,
            text=True,
            check=True,
        ).stdout
    return re.search(r"^Installed-Size: ([0-9]+)$", control, re.MULTILINE).group(1)


def with_installed_size_of_dpkg(path, architecture):
    """The .deb that CPack made, its control file's Installed-Size set to
    dpkg-gencontrol's: CPack counts each folder at the size that the
    builder's file system gives it (4 KiB on ext4), which would make the
    field depend on where it is built. Every other byte of its data stays,
    and the control archive is written again, member by member, as CPack
    wrote it: gzip without a name or a time."""
    size = installed_size(path, architecture)
    written = b"!<arch>\n"
    for _, header, content in ar_members(path.read_bytes()):
        if header.startswith(b"control.tar.gz "):
            content = control_archive_with(content, size)
            header = header[:48] + str(len(content)).ljust(10).encode() + header[58:]
        written += header + content + (b"\n" if len(content) & 1 else b"")
    path.write_bytes(written)


def ar_members(package):
    """The members of a .deb, each as (name, its ar header, its bytes)."""
    return [(name.rstrip("/"), header, body) for name, header, body in ar_entries(package)]


def control_archive_with(packed, size):
    source = tarfile.open(fileobj=io.BytesIO(gzip.decompress(packed)))
    out = io.BytesIO()
    with source, tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as target:
        for member in source.getmembers():
            content = source.extractfile(member).read() if member.isfile() else None
            if member.name == "./control":
                content = re.sub(
                    rb"^Installed-Size: [0-9]+$",
                    f"Installed-Size: {size}".encode(),
                    content,
                    flags=re.MULTILINE,
                )
                member.size = len(content)
            target.addfile(member, io.BytesIO(content) if content is not None else None)
    return gzip.compress(out.getvalue(), compresslevel=9, mtime=0)


def build_folder(package):
    return BUILDS / f"build-package-deb-{package.machine}"


def contents(path, work):
    """Its data's files by name."""
    unpacked = work / "unpacked"
    output_of(["dpkg-deb", "-x", path, unpacked])
    return files_in(unpacked)


def field(path, name):
    return output_of(["dpkg-deb", "--field", path, name]).strip()


def shlibdeps(program, architecture):
    """The dependencies that dpkg-shlibdeps derives from a program, with
    their lower bounds, from that architecture's libraries here."""
    with tempfile.TemporaryDirectory() as folder:
        (pathlib.Path(folder) / "debian").mkdir()
        (pathlib.Path(folder) / "debian" / "control").write_text(
            "Source: modinv\n\nPackage: modinv\nArchitecture: any\n"
        )
        derived = subprocess.run(
            ["dpkg-shlibdeps", "-O", "--warnings=0", program],
            cwd=folder,
            env={"PATH": "/usr/bin:/bin", "DEB_HOST_ARCH": architecture},
            capture_output=True,
            text=True,
        )
    assert derived.returncode == 0, f"dpkg-shlibdeps {program}: {derived.stderr.strip()}"
    return derived.stdout.strip().partition("shlibs:Depends=")[2]
