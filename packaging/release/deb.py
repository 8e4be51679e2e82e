"""The Debian package for a machine, modinv_VERSION_D.deb: the program built
with Debian's own flags for D (dpkg-buildflags, all of its hardening) and
linked as Debian links, with its manual page, copyright and changelog."""

import subprocess

from . import BUILDS, Kind, Package
from .checks import files_in, output_of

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
    manual="usr/share/man/man1/modinv.1.gz",
    linking="dynamic",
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


def field(path, name):
    return output_of(["dpkg-deb", "--field", path, name]).strip()
