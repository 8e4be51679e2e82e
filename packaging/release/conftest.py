"""The gate's fixtures: the folder of packages (--packages), each package of
it that the release lists, its files, its program and where that runs.

How a test gets its packages: from the release's table (release.packages(),
every package that make-packages.sh makes), by pytest's own
`@pytest.mark.parametrize` where the test is, or its module's `pytestmark`,
with a list that this module's functions make: `packages_of("deb")` for
every package of the kinds named, `packages_of("linux", cpu=None)` for those
of them whose row of packaging/machines.json has those values, and
`with_runners(...)` ("package", "runner") and `with_engines(...)`
("package", "engine", "mode") for each package with each place that its
program runs. Each id is the package's name and the other values, joined by
"-" (deb-arm64, linux-s390x-qemu, web-chromium-behaviour); each carries its
package's xdist_group, so that a package's tests go to one pytest-xdist
worker together (--dist loadgroup), which unpacks it once. A test of a
package that is not in the folder is deselected as it is collected: the
folder's test_in_the_folder fails on it instead, unless --partial. The tests
of the folder itself (test_folder.py) take its files, which its own
pytest_generate_tests reads from the folder.
"""

import functools
import gzip
import pathlib
import shutil
import subprocess

import pytest

# The shared checks fail by assert, with pytest's report of what differed.
pytest.register_assert_rewrite("release.checks")

from . import HOST, kind, needs, packages, version_in  # noqa: E402
from .checks import fail, promised, transcripts  # noqa: E402
from .web import MODES, engines  # noqa: E402

# The breakages (test_breakages.py) are a suite of their own, which makes
# packages again: `python3 -m release breakages` runs them, naming the file,
# and a plain `pytest packaging/release` leaves them alone.
collect_ignore = ["test_breakages.py"]


def pytest_addoption(parser):
    parser.addoption("--packages", default="dist", help="the folder of packages to check")
    parser.addoption(
        "--partial", action="store_true", help="the packages in it, not a whole release"
    )


def pytest_report_header(config):
    return f"packages: {folder_of(config)}"


def folder_of(config):
    return pathlib.Path(config.getoption("packages")).resolve()


def runners(package):
    """Where its program runs here, by name: natively on this machine, on the
    oldest processor promised where qemu has a model of it, or else under
    qemu's default model."""
    row = package.row
    where = ["natively"] if row["machine"] == HOST else []
    if row["cpu"]:
        where.append("oldest-processor")
    return where or ["qemu"]


def packages_of(*kinds, **columns):
    """A test's `package` parameters: every package of the release of those
    kinds, or of those alone whose machine's row has the columns given."""
    return [param(p) for p in chosen(kinds, columns)]


def with_runners(*kinds, **columns):
    """("package", "runner"): each package with each place that its program
    runs here."""
    return [param(p, where) for p in chosen(kinds, columns) for where in runners(p)]


def with_engines(*kinds):
    """("package", "engine", "mode"): each package in each browser engine,
    with each group of the page's tests."""
    return [param(p, e, m) for p in chosen(kinds, {}) for e in engines() for m in MODES]


def chosen(kinds, columns):
    return [
        p
        for p in packages()
        if p.kind in kinds and all(p.row[c] == value for c, value in columns.items())
    ]


def param(package, *where):
    return pytest.param(
        package,
        *where,
        id="-".join([package.name, *where]),
        marks=pytest.mark.xdist_group(package.name),
    )


def pytest_collection_modifyitems(config, items):
    """The tests of the packages of the release that are not in the folder,
    deselected: none of them runs, as none is there to check."""
    folder = folder_of(config)
    absent = [item for item in items if not in_the_folder(item, folder)]
    if absent:
        config.hook.pytest_deselected(items=absent)
        items[:] = [item for item in items if in_the_folder(item, folder)]


def in_the_folder(item, folder):
    callspec = getattr(item, "callspec", None)
    package = callspec.params.get("package") if callspec else None
    return package is None or (folder / package.file).exists()


@pytest.fixture(autouse=True)
def installed(request):
    """What checking a package needs, installed here: where any of it is
    not, each of its tests fails with one line that names it, rather than
    pass without it or end in a traceback."""
    package = getattr(request.node, "callspec", None) and request.node.callspec.params.get(
        "package"
    )
    if package:
        lacking = not_installed(tuple(needs("check", [package])))
        if lacking:
            fail(
                f"not installed here: {' '.join(lacking)}"
                " (docs/packaging.md, What making and checking them needs, installs them)"
            )


@functools.lru_cache(maxsize=None)
def not_installed(debian_packages):
    """Those of the Debian packages that are not installed: none where this
    is no Debian machine, where a missing command names itself when run."""
    if shutil.which("dpkg-query") is None:
        return []
    listed = subprocess.run(
        ["dpkg-query", "-W", "-f=${binary:Package} ${Status}\n", *debian_packages],
        capture_output=True,
        text=True,
    ).stdout
    present = set()
    for line in listed.splitlines():
        name, _, status = line.partition(" ")
        if status.endswith("ok installed"):
            present |= {name, name.split(":")[0]}
    return [name for name in debian_packages if name not in present]


@pytest.fixture(scope="session")
def folder(pytestconfig):
    return folder_of(pytestconfig)


@pytest.fixture(scope="session")
def promise():
    return promised()


@pytest.fixture
def path(folder, package):
    return folder / package.file


@pytest.fixture
def row(package):
    return package.row


@pytest.fixture
def version(package):
    """The version that its file's name gives, which all in it must give."""
    return version_in(package.file)


@pytest.fixture(scope="session")
def unpack(tmp_path_factory):
    """A package's files by name, and a folder of its own to work in, made
    once per package, under pytest's own temporary folders."""
    unpacked = {}

    def unpack_once(path, package):
        if package not in unpacked:
            work = tmp_path_factory.mktemp(package.name)
            unpacked[package] = kind(package.kind).contents(path, work), work
        return unpacked[package]

    return unpack_once


@pytest.fixture
def files(unpack, path, package):
    return unpack(path, package)[0]


@pytest.fixture
def work(unpack, path, package):
    return unpack(path, package)[1]


@pytest.fixture
def manual(files, package):
    return gzip.decompress(files[kind(package.kind).KIND.manual])


@pytest.fixture
def program(files, work, package):
    """Its program, as a file to run."""
    name = kind(package.kind).KIND.program
    program = work / pathlib.PurePath(name).name
    if not program.exists():
        program.write_bytes(files[name])
        program.chmod(0o755)
    return program


def command_for(package, where, program):
    row = package.row
    library = (
        ["-L", f"/usr/{row['triplet']}"]
        if kind(package.kind).KIND.linking == "dynamic" and row["machine"] != HOST
        else []
    )
    if where == "natively":
        return [str(program)]
    if where == "oldest-processor":
        return [row["qemu"], "-cpu", row["cpu"], *library, str(program)]
    return [row["qemu"], *library, str(program)]


@pytest.fixture
def command_on(package, runner, program):
    return command_for(package, runner, program)


@pytest.fixture
def command(package, program):
    """Where its program runs first: natively on this machine, or else on the
    oldest processor or qemu's default model."""
    return command_for(package, runners(package)[0], program)


@pytest.fixture(scope="session")
def wine(tmp_path_factory):
    """The command that runs a Windows program under wine, in a prefix of
    the check's own, under its temporary folders."""
    from .checks import own_wine

    with own_wine(tmp_path_factory.mktemp("wine") / "prefix") as command:
        yield command


@pytest.fixture
def reference(unpack, folder, package):
    """The program of this machine's archive, whose screens the page must
    show: it must give every transcript case first. If it does not, its
    archive's own tests name the fault, and the page is not blamed."""
    archive = next(p for p in packages() if p.kind == "linux" and p.machine == HOST)
    path = folder / archive.file
    assert path.exists(), f"{archive.file}, whose program is the page's terminal, is not here"
    files, work = unpack(path, archive)
    program = work / "reference-modinv"
    program.write_bytes(files["bin/modinv"])
    program.chmod(0o755)
    try:
        transcripts([str(program)])
    except AssertionError as fault:
        pytest.skip(f"{archive.file}'s program fails a transcript case: {fault}")
    return program
