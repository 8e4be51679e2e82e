"""The program does nothing with standard output once it has closed it: run
with tests/stdout_watch.cpp preloaded (--stdout-watch), which notes the
fclose of stdout and any later call handed the closed stream, on a whole
dialogue and on one whose input ends early. The fclose must be noted, once,
and nothing after it."""

import os
import subprocess

import pytest

from modinv_testing import WORKED_EXAMPLE

RUNS = {
    "the worked example": (WORKED_EXAMPLE, 0),
    "the input ending before the number": (b"26\n", 1),
}


@pytest.mark.parametrize("name", RUNS)
def test_nothing_after_the_close(name, program, stdout_watch, tmp_path):
    typed, status = RUNS[name]
    log = tmp_path / "notes"
    environment = dict(os.environ, LD_PRELOAD=str(stdout_watch), MODINV_STDOUT_WATCH=str(log))
    run = subprocess.run([program], input=typed, capture_output=True, env=environment, timeout=60)
    notes = log.read_text().splitlines() if log.exists() else []
    assert run.returncode == status, f"status {run.returncode}, not {status}"
    assert run.stdout.endswith(b"\n"), f"the output is not whole: {run.stdout[-80:]!r}"
    assert notes == ["fclose(stdout)"], f"stdout after its close: {notes}"
