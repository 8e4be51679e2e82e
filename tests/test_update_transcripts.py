"""The command that writes the transcript cases' expected output after a
message changes, `PYTHONPATH=tests python3 -m modinv_testing.transcripts
--update PROGRAM CASE...`, run as a maintainer runs it, on copies of the
cases: it must write every case back byte for byte, for each is the
program's answer now; restore a case whose expected output and status were
made wrong, its comments and input kept; and complete a new case that has
only its comments and input."""

import os
import pathlib
import shutil
import subprocess
import sys

import pytest

from modinv_testing import transcripts

TESTS = pathlib.Path(__file__).resolve().parent


def update(program, cases):
    ran = subprocess.run(
        [sys.executable, "-m", "modinv_testing.transcripts", "--update", program, *cases],
        env={**os.environ, "PYTHONPATH": str(TESTS)},
        capture_output=True,
        text=True,
        timeout=600,
    )
    assert ran.returncode == 0, f"--update: status {ran.returncode}\n{ran.stdout}{ran.stderr}"


@pytest.fixture
def copies(tmp_path):
    """A copy of every case, in the order of transcripts.CASES."""
    return [pathlib.Path(shutil.copy(case, tmp_path)) for case in transcripts.CASES]


def test_writes_every_case_as_it_is(program, copies):
    update(program, copies)
    changed = [
        case.name
        for case, copy in zip(transcripts.CASES, copies)
        if copy.read_bytes() != case.read_bytes()
    ]
    assert not changed, f"--update changed {changed}"


def test_restores_a_stale_case(program, copies):
    stale = copies[0]
    expected = transcripts.CASES[0].read_bytes()
    header = expected.partition(b"\nstdout:\n")[0]
    stale.write_bytes(header.replace(b"status: ", b"status: 9") + b"\nstdout:\nstale\n")
    update(program, [stale])
    assert stale.read_bytes() == expected, f"--update did not restore {stale.name}"


def test_completes_a_new_case(program, copies):
    new = copies[0]
    expected = transcripts.CASES[0].read_bytes()
    new.write_bytes(expected.partition(b"\nstderr:")[0] + b"\n")
    update(program, [new])
    assert new.read_bytes() == expected, f"--update did not complete {new.name}"
