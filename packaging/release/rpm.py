"""The RPM for a machine, modinv-VERSION-1.R.rpm: the program linked
dynamically and hardened, as Fedora and openSUSE link theirs, with its
manual page and licence file."""

import re
import subprocess

from . import BUILDS, Kind, Package
from .checks import files_in, output_of

LICENCE = "usr/share/licenses/modinv/copyright"
KIND = Kind(
    name="rpm",
    members=("usr/bin/modinv", LICENCE, "usr/share/man/man1/modinv.1.gz"),
    program="usr/bin/modinv",
    copyright=LICENCE,
    manual="usr/share/man/man1/modinv.1.gz",
    linking="dynamic",
)
# rpmlint's findings that are left on purpose, each with its reason in
# docs/packaging.md; any other warning or error fails.
RPMLINT_ALLOWED = (
    "no-signature",
    "no-url-tag",
    "invalid-license",
    "no-manual-page-for-binary",
    "manpage-not-compressed",
)
# What its BUILDHOST reads, in place of the host that built it, which the
# same sources must not record (docs/packaging.md).
UNRECORDED_HOST = "reproducible"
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


def contents(path, work):
    """Its payload's files by name."""
    unpacked = work / "unpacked"
    unpacked.mkdir()
    payload = subprocess.run(["rpm2cpio", str(path)], capture_output=True)
    unpacking = subprocess.run(
        ["cpio", "-idm", "--quiet"], input=payload.stdout, cwd=unpacked, capture_output=True
    )
    if payload.returncode or unpacking.returncode:
        raise AssertionError((payload.stderr + unpacking.stderr).decode())
    return files_in(unpacked)


def query(path, form):
    return output_of(["rpm", "-qp", "--queryformat", form, path])


def copyright_holder(copyright_file):
    """Who holds the copyright, as its files' one Copyright field names them
    after the years: "2026 the modinv authors: the contributors ..." names
    the modinv authors."""
    from debian.copyright import Copyright

    parsed = Copyright(copyright_file.decode().splitlines(keepends=True))
    holders = {
        re.match(r"[0-9, -]+ ([^:]+)", " ".join(paragraph.copyright.split())).group(1)
        for paragraph in parsed.all_files_paragraphs()
    }
    assert len(holders) == 1, f"its copyright file names {sorted(holders)}"
    return holders.pop()


def upstream_source(copyright_file):
    """Where the sources are published, as the copyright file's Source gives it, or None."""
    from debian.copyright import Copyright

    return Copyright(copyright_file.decode().splitlines(keepends=True)).header.source
