"""The release's folder as a user downloads it: every package that the
release lists (unless --partial), nothing else, and SHA256SUMS with each
package's sum, as sha256sum --check reads it."""

import hashlib

from . import packages
from .checks import run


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
    assert present_file in {
        p.file for p in packages()
    }, f"{present_file} is no package that make-packages.sh makes"


def test_its_sum(present_file, folder):
    """Its line in SHA256SUMS, with its sum; and sha256sum --check, which
    reads every line of it, finds none wrong."""
    listed = sums_listed(folder)
    assert present_file in listed, "it is not listed in SHA256SUMS"
    assert (
        hashlib.sha256((folder / present_file).read_bytes()).hexdigest() == listed[present_file]
    ), "SHA256SUMS gives it another sum"
    checked = run(["sha256sum", "--check", "--ignore-missing", "SHA256SUMS"], cwd=folder)
    assert (
        f"{present_file}: FAILED" not in checked.stdout.splitlines()
    ), f"sha256sum --check SHA256SUMS: {present_file}: FAILED"


def test_sums_as_sha256sum_writes_them(folder):
    """SHA256SUMS, every byte, as sha256sum writes it for the files it lists,
    in its order: "SUM  NAME" and LF each."""
    sums = folder / "SHA256SUMS"
    assert sums.exists(), "there is no SHA256SUMS"
    listed = [line.partition("  ")[2] for line in sums.read_bytes().decode().split("\n")[:-1]]
    present = [name for name in listed if (folder / name).is_file()]
    written = run(["sha256sum", "--", *present], cwd=folder).stdout if present else ""
    assert (
        sums.read_bytes() == written.encode()
    ), f"SHA256SUMS is {sums.read_bytes()!r}, sha256sum writes {written!r}"


def test_in_the_folder(expected_file, folder):
    """Each package that SHA256SUMS lists, and each that the release makes."""
    assert (folder / expected_file).exists(), f"{expected_file} is missing"


def declared(path, package):
    """What a .deb or an RPM declares of itself: its summary (first letter
    in lower case), description, maintainer and version."""
    from .deb import field
    from .rpm import query

    if package.kind == "deb":
        summary, _, description = field(path, "Description").partition("\n")
        maintainer, version = field(path, "Maintainer"), field(path, "Version")
    else:
        summary, description = query(path, "%{SUMMARY}"), query(path, "%{DESCRIPTION}")
        maintainer, version = query(path, "%{PACKAGER}"), query(path, "%{VERSION}")
    # A .deb's description marks an empty line with " .".
    description = " ".join(word for word in description.split() if word != ".")
    return {
        "summary": " ".join((summary[:1].lower() + summary[1:]).split()),
        "description": description,
        "maintainer": maintainer,
        "version": version,
    }


def test_packages_agree(folder):
    """Every .deb and RPM in the folder declares the same summary,
    description, maintainer and version as the others."""
    said = {
        p.name: declared(folder / p.file, p)
        for p in packages()
        if p.kind in ("deb", "rpm") and (folder / p.file).exists()
    }
    for name, fields in said.items():
        first, first_fields = next(iter(said.items()))
        for field, value in fields.items():
            assert (
                value == first_fields[field]
            ), f"{name}'s {field} is {value!r}, {first}'s {first_fields[field]!r}"
