"""Runs the program with standard output or standard input that fails, as a
full disk, a closed descriptor, a directory or a closed pipe make them fail,
and checks that each failure is reported on standard error in the system's own
words, with exit status 2, and that a closed pipe still ends the program by
SIGPIPE where that signal has its default.

Usage: stream_failure_test.py COMMAND...  (the program, after any emulator)
Exits with 77 (skipped) where there is no /dev/full.
"""

import errno
import os
import signal
import subprocess
import sys

SKIPPED = 77
WORKED_EXAMPLE = b"26\n-19\n\n"


def output_failure(error):
    return f"Main(): The output could not be written: {os.strerror(error)}.\n".encode()


def input_failure(error):
    return f"Main(): The input could not be read: {os.strerror(error)}.\n".encode()


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def close_stdout():
    os.close(1)


def run(command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, preexec_fn=None,
        restore_signals=True):
    process = subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                               preexec_fn=preexec_fn, restore_signals=restore_signals)
    _, errors = process.communicate(WORKED_EXAMPLE if stdin == subprocess.PIPE else None,
                                    timeout=30)
    return process.returncode, errors


def on_full_disk(command):
    with open("/dev/full", "wb") as full:
        return run(command, stdout=full)


def with_closed_stdout(command):
    return run(command, stdout=None, preexec_fn=close_stdout)


def reading_a_directory(command):
    directory = os.open("/", os.O_RDONLY)
    try:
        return run(command, stdin=directory)
    finally:
        os.close(directory)


def on_closed_pipe(command, sigpipe_ignored):
    reader, writer = os.pipe()
    os.close(reader)
    try:
        return run(command, stdout=writer, preexec_fn=ignore_sigpipe if sigpipe_ignored else None,
                   restore_signals=not sigpipe_ignored)
    finally:
        os.close(writer)


# Each case: its name, the expected status and standard error, and its run.
CASES = [
    ("standard output on /dev/full", 2, output_failure(errno.ENOSPC), on_full_disk),
    ("standard output closed", 2, output_failure(errno.EBADF), with_closed_stdout),
    ("a directory as standard input", 2, input_failure(errno.EISDIR), reading_a_directory),
    ("a closed pipe, SIGPIPE ignored", 2, output_failure(errno.EPIPE),
     lambda command: on_closed_pipe(command, sigpipe_ignored=True)),
    ("a closed pipe, SIGPIPE at its default", -signal.SIGPIPE, b"",
     lambda command: on_closed_pipe(command, sigpipe_ignored=False)),
]


def main():
    command = sys.argv[1:]
    if not os.path.exists("/dev/full"):
        print("no /dev/full here: skipped")
        return SKIPPED
    failures = 0
    for name, status, errors, attempt in CASES:
        got_status, got_errors = attempt(command)
        if (got_status, got_errors) == (status, errors):
            print(f"ok: {name}")
            continue
        failures += 1
        print(f"FAILED: {name}: status {got_status}, expected {status};"
              f" standard error {got_errors!r}, expected {errors!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
