"""The package check's command line (python3 -m release, packaging/release)
on folders of its own, no package made: a folder that is not there is one
line, and a partial folder is checked for its packages alone."""

import os
import subprocess
import sys

import pytest

# The check runs its tests with pytest-xdist's options, as the gate does.
pytest.importorskip("xdist")


def release(source_dir, *arguments):
    return subprocess.run(
        [sys.executable, "-m", "release", *map(str, arguments)],
        capture_output=True,
        text=True,
        env={**os.environ, "PYTHONPATH": str(source_dir / "packaging")},
    )


@pytest.mark.parametrize("command", ["check", "breakages"])
@pytest.mark.parametrize(
    "what, wrong", [("missing", "does not exist"), ("file", "is not a folder")]
)
def test_a_folder_that_is_none_is_one_line(source_dir, tmp_path, command, what, wrong):
    folder = tmp_path / what
    if what == "file":
        folder.write_text("")
    ran = release(source_dir, command, folder)
    assert ran.returncode == 2, f"status {ran.returncode}: {ran.stdout}{ran.stderr}"
    assert ran.stderr == f"python3 -m release {command}: {folder} {wrong}\n", ran.stderr


def test_a_partial_folder_is_checked_for_its_packages_alone(source_dir, tmp_path):
    """With --partial, each test of a package runs only on the packages in
    the folder: here one .deb, whose file need only be there to be chosen."""
    listed = release(source_dir, "packages").stdout.split()
    name, file = next(
        (n, f) for n, _, f in zip(listed[::3], listed[1::3], listed[2::3]) if n.startswith("deb-")
    )
    (tmp_path / file).write_bytes(b"")
    ran = release(source_dir, "check", tmp_path, "--partial", "--collect-only", "-q", "-n", "0")
    tests = [line for line in ran.stdout.splitlines() if "::" in line]
    of_packages = [test for test in tests if "[" in test and not test.startswith("test_folder.py")]
    assert ran.returncode == 0, ran.stdout + ran.stderr
    assert of_packages, f"no test of {name} collected:\n{ran.stdout}"
    others = [test for test in of_packages if f"[{name}" not in test]
    assert not others, f"tests of packages not in the folder collected: {others[:5]}"
