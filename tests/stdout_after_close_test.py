"""Checks that the program does nothing with standard output once it has
closed it: run with tests/stdout_watch.cpp preloaded, which notes the fclose
of stdout and any later call handed the closed stream, on a whole dialogue
and on one whose input ends early. The fclose must be noted, once, and
nothing after it.

Usage: stdout_after_close_test.py WATCH_LIBRARY PROGRAM
"""

import os
import pathlib
import subprocess
import sys
import tempfile

RUNS = {
    "the worked example": (b"26\n-19\n\n", 0),
    "the input ending before the number": (b"26\n", 1),
}


def notes_of_run(watch, program, typed, folder):
    log = pathlib.Path(folder) / "notes"
    environment = dict(os.environ, LD_PRELOAD=str(watch), MODINV_STDOUT_WATCH=str(log))
    run = subprocess.run([program], input=typed, capture_output=True, env=environment, timeout=60)
    notes = log.read_text().splitlines() if log.exists() else []
    return run, notes


def main(watch, program):
    for name, (typed, status) in RUNS.items():
        with tempfile.TemporaryDirectory(prefix="modinv-stdout-watch-") as folder:
            run, notes = notes_of_run(watch, program, typed, folder)
        assert run.returncode == status, f"{name}: status {run.returncode}, not {status}"
        assert run.stdout.endswith(b"\n"), f"{name}: the output is not whole: {run.stdout[-80:]!r}"
        assert notes == ["fclose(stdout)"], f"{name}: stdout after its close: {notes}"
        print(f"{name}: stdout closed once, and nothing done with it after")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
