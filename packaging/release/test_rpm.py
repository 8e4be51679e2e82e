"""The check of each RPM, modinv-VERSION-1.R.rpm: its payload, its header held
to its own files, its requirements, its digests and rpmlint."""

import re

import pytest

from .checks import (
    CHANGELOG,
    DESCRIPTION,
    TOOL_TIME_LIMIT,
    contact_of,
    dotted,
    exactly,
    filled_in,
    inside,
    licence_of,
    maintainer_of,
    once_each,
    output_of,
    plain,
    run,
    source_date_epoch,
    stamped,
    summary_of,
    version_tuple,
)
from .conftest import packages_of
from .rpm import (
    KIND,
    LICENCE,
    REQUIRED,
    RPMLINT_ALLOWED,
    UNRECORDED_HOST,
    copyright_holder,
    query,
    upstream_source,
)

pytestmark = pytest.mark.parametrize("package", packages_of("rpm"))


def test_member_kinds(path):
    """Every file of its payload a plain file or folder under /usr, once,
    root's, with modes 0755 (its folder and the program) and 0644, each of
    SOURCE_DATE_EPOCH's time."""
    names = []
    epoch = source_date_epoch()
    for line in output_of(["rpm", "-qp", "--dump", path]).splitlines():
        name, _, time, _, mode, owner, group, *_ = line.split()
        names.append(name)
        stamped(name, int(time), epoch)
        inside(name, "/usr")
        plain(name, int(mode, 8))
        mode = int(mode, 8) & 0o7777
        wanted = 0o755 if name in (f"/{KIND.program}", "/usr/share/licenses/modinv") else 0o644
        owned = f"{name}: {mode:04o} {owner}/{group}"
        assert (owner, group, mode) == ("root", "root", wanted), owned
    once_each(names)


def test_architecture(path, row):
    assert query(path, "%{ARCH}") == row["rpm"]


def test_version(path, version):
    assert query(path, "%{VERSION}") == version


def test_header_holds_to_its_files(path, files, manual, package):
    """Its header says what the files that its users read say, byte for
    byte: its name and summary the manual page's NAME line (the summary
    capitalised, as RPMs write theirs), its description
    packaging/description, its licence its licence file's, its vendor that
    file's copyright holder, its URL that file's Source (it has none), its
    packager the contact of that file and the changelog's latest signer,
    its release its file's name's."""
    name, summary = summary_of(manual)
    exactly("NAME", query(path, "%{NAME}"), name, "the manual page")
    exactly("SUMMARY", query(path, "%{SUMMARY}"), summary[:1].upper() + summary[1:], "NAME")
    exactly("DESCRIPTION", query(path, "%{DESCRIPTION}"), DESCRIPTION, "packaging/description")
    exactly("LICENSE", query(path, "%{LICENSE}"), licence_of(files[LICENCE]), LICENCE)
    exactly("VENDOR", query(path, "%{VENDOR}"), copyright_holder(files[LICENCE]), LICENCE)
    exactly("URL", query(path, "%{URL}"), upstream_source(files[LICENCE]) or "(none)", LICENCE)
    packager = query(path, "%{PACKAGER}")
    exactly("PACKAGER", packager, contact_of(files[LICENCE]), LICENCE)
    exactly("PACKAGER", packager, maintainer_of(CHANGELOG), "packaging/changelog")
    release = package.file.rsplit("-", 1)[1].split(".")[0]
    exactly("RELEASE", query(path, "%{RELEASE}"), release, "its file's name")


def test_build_host_and_time(path):
    """As the same sources make the same bytes: the build host not
    recorded, the build time SOURCE_DATE_EPOCH."""
    exactly("BUILDHOST", query(path, "%{BUILDHOST}"), UNRECORDED_HOST, "docs/packaging.md")
    epoch = str(source_date_epoch())
    exactly("BUILDTIME", query(path, "%{BUILDTIME}"), epoch, "SOURCE_DATE_EPOCH")


def test_no_other_relations(path, version, package):
    """It provides itself alone, and conflicts with, obsoletes, recommends,
    suggests, supplements and enhances nothing; no epoch."""
    release = package.file.rsplit("-", 1)[1].split(".")[0]
    for provided in output_of(["rpm", "-qp", "--provides", path]).splitlines():
        itself = re.fullmatch(
            rf"modinv(\([a-z0-9_-]+\))? = {re.escape(version)}-{release}", provided
        )
        assert itself, f"it provides {provided}"
    for relation in ("conflicts", "obsoletes", "recommends", "suggests", "supplements", "enhances"):
        related = output_of(["rpm", "-qp", f"--{relation}", path]).strip()
        assert not related, f"it {relation} {related}"
    exactly("EPOCH", query(path, "%{EPOCH}"), "(none)", "a first release, which has none")


def test_requires_as_rpm_finds(path, program):
    """Every requirement that rpm's own dependency generator finds in the program."""
    found = output_of(["/usr/lib/rpm/rpmdeps", "--requires", program]).split()
    requires = set(output_of(["rpm", "-qp", "--requires", path]).splitlines())
    lacking = [requirement for requirement in found if requirement not in requires]
    assert not lacking, f"it does not require {' '.join(lacking)}, which rpmdeps finds"


def test_no_scripts(path):
    """No scriptlet or trigger runs as root on the user's machine."""
    scripts = output_of(["rpm", "-qp", "--scripts", "--triggers", "--filetriggers", path]).strip()
    assert not scripts, scripts


def test_requires_promised(path, promise):
    """The C and C++ libraries alone, no newer than promised."""
    requires = output_of(["rpm", "-qp", "--requires", path])
    for line in requires.splitlines():
        assert REQUIRED.fullmatch(line.split(" ")[0]), f"it requires {line}"
    for library, newest in zip(("GLIBC", "GLIBCXX"), promise):
        for found in re.findall(rf"\({library}_([0-9.]+)\)", requires):
            assert (
                version_tuple(found) <= newest
            ), f"it requires {library}_{found}, promised {dotted(newest)}"


def test_digests(path):
    output_of(["rpm", "-K", path])


def test_rpmlint(path):
    report = run(["rpmlint", path], timeout=TOOL_TIME_LIMIT).stdout
    for line in report.splitlines():
        found = re.match(r"^modinv\S*: [EW]: (\S+)", line)
        assert not found or found.group(1) in RPMLINT_ALLOWED, line
    assert re.search("^ *1 packages and 0 specfiles checked", report, re.MULTILINE), report


def test_filled_in(files, manual):
    filled_in({"the licence file": files[LICENCE], "the manual page": manual})
