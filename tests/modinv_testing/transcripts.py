"""The transcript cases of tests/transcripts/: reads one, runs the program on
it and says what differs, byte for byte, on standard output and standard
error, and in its exit status; or writes a case's expected output again.

A case file starts with '#' lines that say what it shows, then the fields
    stdin:  the input, as a Python string or bytes literal
    stderr: the expected standard error, likewise
    status: the expected exit status
    stdout:
and after that last line, to the end of the file, the exact expected standard
output.

With --crlf, as on Windows, every newline that the program writes is expected
as CR LF, and nothing else is taken as different.

With --update, each case file is written again with what the program gives
for its input: its comment lines and its input kept, its standard error,
exit status and standard output the program's. After a message of the
program changes, this writes the new expected output of every case; a new
case, its comments and its stdin line alone, it writes whole.

Usage, with tests/ on PYTHONPATH:
    python3 -m modinv_testing.transcripts [--crlf] CASE_FILE COMMAND...
        (the program, after any emulator)
    python3 -m modinv_testing.transcripts --update PROGRAM CASE_FILE...
"""

import ast
import pathlib
import subprocess
import sys

from . import ending_of

# Every case, a file each; a file added is a case added.
CASES = sorted((pathlib.Path(__file__).resolve().parent.parent / "transcripts").glob("*.case"))


def as_bytes(literal):
    value = ast.literal_eval(literal)
    return value if isinstance(value, bytes) else value.encode("utf-8")


def read_case(path):
    with open(path, "rb") as file:
        content = file.read()
    header, separator, stdout = content.partition(b"\nstdout:\n")
    if not separator:
        raise ValueError(f"{path}: no 'stdout:' line")
    fields = {}
    for line in header.decode("utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        key, _, value = line.partition(":")
        fields[key.strip()] = value.strip()
    return {
        "stdin": as_bytes(fields["stdin"]),
        "stderr": as_bytes(fields["stderr"]),
        "status": int(fields["status"]),
        "stdout": stdout,
    }


def difference(what, expected, actual):
    expected_lines = expected.splitlines(keepends=True)
    actual_lines = actual.splitlines(keepends=True)
    for number, (want, got) in enumerate(zip(expected_lines, actual_lines), start=1):
        if want != got:
            return (
                f"{what} differs: first at line {number}:\n  expected {want!r}\n"
                f"  actual   {got!r}"
            )
    return (
        f"{what} differs: expected {len(expected_lines)} lines, got {len(actual_lines)};"
        f" ends: expected {expected[-80:]!r}, actual {actual[-80:]!r}"
    )


class CannotStart(Exception):
    """The command could not be started at all."""


def run_case(case, command, crlf=False, timeout=60):
    """Runs `command` on a case read by read_case, and returns what differs
    from it, a line each; none when it gives the case exactly."""
    try:
        run = subprocess.run(command, input=case["stdin"], capture_output=True, timeout=timeout)
    except OSError as error:
        raise CannotStart(f"{' '.join(command)} cannot start: {error.strerror}") from None
    differences = []
    for what in ("stdout", "stderr"):
        expected = case[what].replace(b"\n", b"\r\n") if crlf else case[what]
        if getattr(run, what) != expected:
            differences.append(difference(what, expected, getattr(run, what)))
    if run.returncode != case["status"]:
        differences.append(
            f"{ending_of(run.returncode)}, expected {case['status']};"
            f" its standard error ended {run.stderr[-160:]!r}"
        )
    return differences


def literal(value):
    """A field's value as a case writes it: a string literal, or a bytes
    literal where it is not UTF-8."""
    try:
        return repr(value.decode("utf-8"))
    except UnicodeDecodeError:
        return repr(value)


def update_case(path, program, timeout=60):
    """Writes the case at `path` again with `program`'s answer to its input.
    A new case needs only its comments and its stdin line."""
    with open(path, "rb") as file:
        header = file.read().partition(b"\nstdout:\n")[0].decode("utf-8")
    kept = [line for line in header.splitlines() if not line.startswith(("stderr:", "status:"))]
    given = [line for line in kept if line.startswith("stdin:")]
    if len(given) != 1:
        raise ValueError(f"{path}: no one 'stdin:' line")
    stdin = as_bytes(given[0].partition(":")[2].strip())
    run = subprocess.run([program], input=stdin, capture_output=True, timeout=timeout)
    fields = [f"stderr: {literal(run.stderr)}", f"status: {run.returncode}", "stdout:"]
    with open(path, "wb") as file:
        file.write("\n".join(kept + fields).encode("utf-8") + b"\n" + run.stdout)


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--update"] and len(arguments) >= 3:
        for case_path in arguments[2:]:
            update_case(case_path, arguments[1])
        return 0
    crlf = arguments[:1] == ["--crlf"]
    if crlf:
        arguments = arguments[1:]
    if len(arguments) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    case_path, command = arguments[0], arguments[1:]
    try:
        differences = run_case(read_case(case_path), command, crlf)
    except CannotStart as error:
        print(error)
        return 1
    for line in differences:
        print(line)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
