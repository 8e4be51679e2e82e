"""The release's folder as a user downloads it: every package that the
release lists (unless --partial), nothing else, and SHA256SUMS with each
package's sum, as sha256sum --check reads it."""

import hashlib

from . import packages
from .checks import Fault, run

KINDS = ()  # its tests take the folder's files, not a package


def pytest_generate_tests(metafunc):
    config = metafunc.config
    from .conftest import folder_of

    folder = folder_of(config)
    names = {p.file: p.name for p in packages()}
    present = sorted(path.name for path in folder.iterdir() if path.name != "SHA256SUMS")
    if "present_file" in metafunc.fixturenames:
        metafunc.parametrize(
            "present_file", present, ids=[names.get(name, name) for name in present]
        )
    if "expected_file" in metafunc.fixturenames:
        expected = set(sums_listed(folder))
        if not config.getoption("partial"):
            expected |= set(names)
        expected = sorted(expected)
        metafunc.parametrize(
            "expected_file", expected, ids=[names.get(name, name) for name in expected]
        )


def sums_listed(folder):
    """SHA256SUMS's names, each with its first line's sum."""
    listed = {}
    sums = folder / "SHA256SUMS"
    if sums.exists():
        for line in sums.read_text().splitlines():
            digest, _, name = line.partition("  ")
            listed.setdefault(name, digest)
    return listed


def test_a_package_of_the_release(present_file):
    if present_file not in {p.file for p in packages()}:
        raise Fault(f"{present_file} is no package that make-packages.sh makes")


def test_its_sum(present_file, folder):
    """Its line in SHA256SUMS, with its sum; and sha256sum --check, which
    reads every line of it, finds none wrong."""
    listed = sums_listed(folder)
    if present_file not in listed:
        raise Fault("it is not listed in SHA256SUMS")
    if hashlib.sha256((folder / present_file).read_bytes()).hexdigest() != listed[present_file]:
        raise Fault("SHA256SUMS gives it another sum")
    checked = run(["sha256sum", "--check", "--ignore-missing", "SHA256SUMS"], cwd=folder)
    if f"{present_file}: FAILED" in checked.stdout.splitlines():
        raise Fault(f"sha256sum --check SHA256SUMS: {present_file}: FAILED")


def test_in_the_folder(expected_file, folder):
    """Each package that SHA256SUMS lists, and each that the release makes."""
    if not (folder / expected_file).exists():
        raise Fault(f"{expected_file} is missing")
