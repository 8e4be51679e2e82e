"""Runs the program on one transcript case and compares, byte for byte, what it
writes on standard output and standard error, and its exit status.

A case file starts with '#' lines that say what it shows, then the fields
    stdin:  the input, as a Python string or bytes literal
    stderr: the expected standard error, likewise
    status: the expected exit status
    stdout:
and after that last line, to the end of the file, the exact expected standard
output.

With --crlf, as on Windows, every newline that the program writes is expected
as CR LF, and nothing else is taken as different.

Usage: run_transcript.py [--crlf] CASE_FILE COMMAND...  (the program, after any emulator)
"""

import ast
import subprocess
import sys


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


def show_difference(what, expected, actual):
    print(f"{what} differs.")
    expected_lines = expected.splitlines(keepends=True)
    actual_lines = actual.splitlines(keepends=True)
    for number, (want, got) in enumerate(zip(expected_lines, actual_lines), start=1):
        if want != got:
            print(f"first difference at line {number}:\n  expected {want!r}\n  actual   {got!r}")
            break
    else:
        print(f"expected {len(expected_lines)} lines, got {len(actual_lines)};"
              f" ends: expected {expected[-80:]!r}, actual {actual[-80:]!r}")


def main():
    arguments = sys.argv[1:]
    crlf = arguments[0] == "--crlf"
    if crlf:
        arguments = arguments[1:]
    case_path, command = arguments[0], arguments[1:]
    case = read_case(case_path)
    run = subprocess.run(command, input=case["stdin"], capture_output=True, timeout=60)
    failures = 0
    for what in ("stdout", "stderr"):
        expected = case[what].replace(b"\n", b"\r\n") if crlf else case[what]
        if getattr(run, what) != expected:
            show_difference(what, expected, getattr(run, what))
            failures += 1
    if run.returncode != case["status"]:
        print(f"exit status {run.returncode}, expected {case['status']}")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
