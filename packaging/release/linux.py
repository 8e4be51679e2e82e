"""The archive for a Linux machine, modinv-VERSION-linux-M.tar.gz: the
program linked statically and hardened, so that it runs on any Linux on M
with nothing else installed, with its manual page, a README and the
copyright file, in one folder of the archive's name."""

import tarfile

from . import BUILDS, SOURCE_DIR, Kind, Package
from .make import in_name_order

KIND = Kind(
    name="linux",
    members=("COPYRIGHT", "README", "bin/modinv", "share/man/man1/modinv.1.gz"),
    program="bin/modinv",
    copyright="COPYRIGHT",
    manual="share/man/man1/modinv.1.gz",
    linking="static",
)


def packages(version, machines):
    return [
        Package(f"linux-{row['machine']}", "linux", row["machine"], top(version, row) + ".tar.gz")
        for row in machines
    ]


def top(version, row):
    return f"modinv-{version}-linux-{row['machine']}"


def make_needs(package):
    return [f"g++-{package.foreign['triplet']}"] if package.foreign else []


def check_needs(package):
    # binutils for the machine, whose assembler knows the oldest processor
    # that qemu has no model of.
    row = package.row
    return ["qemu-user"] + ([f"binutils-{row['triplet']}"] if row["march"] else [])


def make(package, run):
    run(
        ["cmake", "--workflow", "--preset", "package-linux", "--fresh"], MODINV_ARCH=package.machine
    )
    in_name_order(SOURCE_DIR / "dist" / package.file)


def build_folder(package):
    return BUILDS / f"build-package-linux-{package.machine}"


def contents(path, work):
    """Its files by their names in its folder."""
    folder = path.name[: -len(".tar.gz")]
    with tarfile.open(path) as archive:
        return {
            member.name[len(folder) + 1 :]: archive.extractfile(member).read()
            for member in archive.getmembers()
            if member.isfile() and member.name.startswith(f"{folder}/")
        }
