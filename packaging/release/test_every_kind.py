"""The checks that every kind of package with files runs alike, each
parametrized by package (conftest's packages_of, of the kinds that it
names), with what differs between kinds in its module's KIND: the members'
names, the name of its copyright file and its line ends, its manual page."""

import pytest

from . import kind
from .checks import as_rendered, manual_of_version, same_copyright
from .conftest import packages_of

FILE_KINDS = ("linux", "deb", "rpm", "windows")
MANUAL_KINDS = tuple(name for name in FILE_KINDS if kind(name).KIND.manual)


@pytest.mark.parametrize("package", packages_of(*FILE_KINDS))
def test_members(files, package):
    """Its files by name, each once, and nothing else."""
    expected = kind(package.kind).KIND.members
    assert sorted(files) == sorted(expected), f"it holds {sorted(files)}, not {sorted(expected)}"


@pytest.mark.parametrize("package", packages_of(*FILE_KINDS))
def test_copyright(files, package):
    """packaging/copyright, byte for byte, with the kind's line ends on every line."""
    record = kind(package.kind).KIND
    same_copyright(files[record.copyright], record.line_ends)


@pytest.mark.parametrize("package", packages_of(*MANUAL_KINDS))
def test_manual_of_its_version(manual, version):
    manual_of_version(manual, version)


@pytest.mark.parametrize("package", packages_of(*MANUAL_KINDS))
def test_manual_as_rendered(manual, package):
    """Its manual page, text and all, as its build renders man/modinv.1.in."""
    rendered = kind(package.kind).build_folder(package) / "man" / "modinv.1"
    as_rendered("its manual page", manual, rendered)
