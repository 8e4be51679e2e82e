"""The dynamically linked program of a .deb and of an RPM: hardened as the
distributions harden theirs, and asking for no newer C or C++ library than
docs/packaging.md promises."""

import re

import pytest

from .checks import dotted, open_elf, run, version_tuple
from .conftest import packages_of

pytestmark = pytest.mark.parametrize("package", packages_of("deb", "rpm"))


def test_hardened(program):
    """PIE, stack protector, full RELRO, immediate binding, as Debian's
    hardening-check sees them."""
    report = run(["hardening-check", program]).stdout
    for verdict in (
        "Position Independent Executable",
        "Stack protected",
        "Read-only relocations",
        "Immediate binding",
    ):
        assert re.search(
            f"^ {verdict}: yes", report, re.MULTILINE
        ), f"{verdict} is not yes:\n{report}"


def test_library_versions_promised(program, promise):
    """The newest GLIBC_ and GLIBCXX_ symbol versions that it needs."""
    from elftools.elf.gnuversions import GNUVerNeedSection

    with open_elf(program) as elf:
        section = next((s for s in elf.iter_sections() if isinstance(s, GNUVerNeedSection)), None)
        needed = (
            [
                auxiliary.name
                for _, auxiliaries in section.iter_versions()
                for auxiliary in auxiliaries
            ]
            if section
            else []
        )
    for library, newest_promised in zip(("GLIBC", "GLIBCXX"), promise):
        versions = [
            version_tuple(name.split("_", 1)[1])
            for name in needed
            if name.startswith(f"{library}_") and name.split("_", 1)[1][:1].isdigit()
        ]
        newest = max(versions, default=(0,))
        asked = f"it asks for {library}_{dotted(newest)}, promised {dotted(newest_promised)}"
        assert newest <= newest_promised, asked
