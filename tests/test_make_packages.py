"""make-packages.sh, where a package cannot be made, says so in one line,
with no traceback, and leaves dist/ as it was: in a copy of the sources with
packages of an earlier run in its dist/, the page without its node modules,
and an archive whose build fails to configure. The archive's is skipped
where making it needs a Debian package that is not installed here."""

import os
import shutil
import subprocess
import sys

import pytest
from modinv_testing import NOT_IN_A_CLONE

EARLIER_RUN = {"SHA256SUMS": "0" * 64 + "  modinv-0.9.0-web.html\n", "modinv-0.9.0-web.html": "<p>"}


@pytest.fixture
def copy(source_dir, tmp_path):
    """A copy of the sources, as a clone holds them, with an earlier run's
    packages in its dist/."""
    copy = tmp_path / "modinv"
    shutil.copytree(source_dir, copy, ignore=NOT_IN_A_CLONE)
    (copy / "dist").mkdir()
    for name, text in EARLIER_RUN.items():
        (copy / "dist" / name).write_text(text)
    return copy


def break_the_build(copy):
    cmake_lists = copy / "CMakeLists.txt"
    cmake_lists.write_text(cmake_lists.read_text() + "\nmessage(FATAL_ERROR broken)\n")


def needs_installed(copy, name):
    """Skips where making the package needs a Debian package not installed here."""
    lacking = subprocess.run(
        [
            "bash",
            "-c",
            f"dpkg-query -W $(PYTHONPATH=packaging {sys.executable} -m release needs make {name})",
        ],
        cwd=copy,
        capture_output=True,
    )
    if lacking.returncode != 0:
        pytest.skip(f"making {name} needs: {lacking.stderr.decode(errors='replace').strip()}")


# Each package that cannot be made: how its copy is made so, the status and
# the start of the last line that make-packages.sh must end with.
CASES = {
    "web": (None, 2, "make-packages: first install "),
    "linux-x86_64": (break_the_build, 1, "make-packages: modinv-"),
}


def dist_of(copy):
    dist = copy / "dist"
    return {path.name: path.read_text() for path in dist.iterdir()} if dist.exists() else {}


@pytest.mark.builds
@pytest.mark.parametrize("name", CASES)
def test_cannot_be_made(name, copy):
    breaks, status, line_starts = CASES[name]
    if breaks:
        breaks(copy)
        needs_installed(copy, name)
    made = subprocess.run(
        ["bash", "packaging/make-packages.sh", name],
        cwd=copy,
        capture_output=True,
        text=True,
        timeout=600,
        env={**os.environ, "SOURCE_DATE_EPOCH": "1700000000"},
    )
    last = (made.stderr.strip().splitlines()[-1:] or [""])[0]
    assert made.returncode == status, f"status {made.returncode}, expected {status}: {last!r}"
    assert last.startswith(line_starts), f"its last line {last!r} does not start {line_starts!r}"
    assert "Traceback" not in made.stderr + made.stdout, f"it printed a traceback:\n{made.stderr}"
    assert (
        dist_of(copy) == EARLIER_RUN
    ), f"dist/ holds {sorted(dist_of(copy))}, not the earlier run's"
    leftovers = [path.name for path in copy.iterdir() if path.name.startswith(".dist-before-")]
    assert not leftovers, f"it left {leftovers}"
