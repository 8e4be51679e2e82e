"""Checks run_transcript.py --update, the command that writes the expected
output of the transcript cases after a message changes: on a copy of every
case it must write each case back byte for byte, for each is the program's
answer now; and a case whose expected output is wrong must come back as
the program writes it, its comments and input kept; and so must a new case
that has only its comments and input.

Usage: update_transcripts_test.py PROGRAM CASE_FILE...
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

RUNNER = pathlib.Path(__file__).resolve().parent / "run_transcript.py"


def update(program, cases):
    subprocess.run([sys.executable, RUNNER, "--update", program, *cases], check=True)


def main():
    program, cases = sys.argv[1], [pathlib.Path(case) for case in sys.argv[2:]]
    assert cases, "no case to update"
    with tempfile.TemporaryDirectory(prefix="modinv-update-") as scratch:
        copies = [pathlib.Path(shutil.copy(case, scratch)) for case in cases]
        update(program, copies)
        for case, copy in zip(cases, copies):
            assert copy.read_bytes() == case.read_bytes(), f"--update changed {case.name}"
        # A message that the case no longer matches, as after a change.
        stale = copies[0]
        expected = stale.read_bytes()
        header, _, stdout = expected.partition(b"\nstdout:\n")
        stale.write_bytes(header.replace(b"status: ", b"status: 9") + b"\nstdout:\nstale\n")
        update(program, [stale])
        assert stale.read_bytes() == expected, f"--update did not restore {stale.name}"
        # A new case, as a maintainer starts one: its comments and input alone.
        stale.write_bytes(header.partition(b"\nstderr:")[0] + b"\n")
        update(program, [stale])
        assert stale.read_bytes() == expected, f"--update did not complete a new {stale.name}"
    print(
        f"--update wrote {len(cases)} cases as they are, restored a stale one"
        " and completed a new one"
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
