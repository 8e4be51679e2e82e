"""Runs the program with standard output or standard input that fails, as a
full disk, a closed descriptor, a directory or a closed pipe make them fail,
and checks that each failure is reported on standard error in the system's own
words, with exit status 2, and that a closed pipe still ends the program by
SIGPIPE where that signal has its default.

With --windows, for a Windows program under wine: each newline is written as
CR LF, the cause is in the Windows C runtime's own words, which are not
checked, and a closed pipe is an error like any other, for Windows has no
SIGPIPE.

With --strace STRACE, for a program that runs natively: a close of standard
output that fails (the failure injected by strace) must be reported as a
failed output, and the report on standard error must be one write.

A run that does not end in time is killed, with anything it started.

Usage: stream_failure_test.py [--windows] [--strace STRACE] COMMAND...
       (the program, after any emulator)
Exits with 77 (skipped) where there is no /dev/full.
"""

import errno
import os
import re
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77
WORKED_EXAMPLE = b"26\n-19\n\n"
OUTPUT_FAILURE = "Main(): The output could not be written: {}."
INPUT_FAILURE = "Main(): The input could not be read: {}."
TIME_LIMIT = 30  # seconds


def expected_line(message, error, windows):
    """A pattern of the one line expected on standard error."""
    if windows:
        return re.escape(message).replace(r"\{\}", "[^\r\n]+") + "\r\n"
    return re.escape(message.format(os.strerror(error)) + "\n")


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def close_stdout():
    os.close(1)


def run(
    command,
    stdin=subprocess.PIPE,
    stdout=subprocess.DEVNULL,
    preexec_fn=None,
    restore_signals=True,
    env=None,
):
    # A session of its own, so that a run that hangs is killed with whatever it
    # started (an emulator, a tracer and the program under it).
    process = subprocess.Popen(
        command,
        stdin=stdin,
        stdout=stdout,
        stderr=subprocess.PIPE,
        preexec_fn=preexec_fn,
        restore_signals=restore_signals,
        start_new_session=True,
        env=env,
    )
    try:
        _, errors = process.communicate(
            WORKED_EXAMPLE if stdin == subprocess.PIPE else None, timeout=TIME_LIMIT
        )
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return "killed after %d s" % TIME_LIMIT, b""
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
        return run(
            command,
            stdout=writer,
            preexec_fn=ignore_sigpipe if sigpipe_ignored else None,
            restore_signals=not sigpipe_ignored,
        )
    finally:
        os.close(writer)


def traced(strace, command, trace, log):
    return [strace, "-qq", "-o", log, "-e", "signal=none", "-e", trace, *command]


# A build with AddressSanitizer has a leak checker that cannot run under a
# tracer; the untraced runs check for leaks.
UNDER_TRACER = {
    **os.environ,
    "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0",
}


def close_calls(strace, command):
    """How many times the program calls close on the worked example; the last
    of them closes standard output."""
    with tempfile.NamedTemporaryFile() as log:
        run(traced(strace, command, "trace=close", log.name), env=UNDER_TRACER)
        return sum(1 for line in log.read().decode().splitlines() if line.startswith("close("))


def with_failing_close(strace, command):
    last = close_calls(strace, command)
    return run(
        [
            strace,
            "-qq",
            "-o",
            os.devnull,
            "-e",
            "trace=close",
            "-e",
            f"inject=close:error=EIO:when={last}",
            *command,
        ],
        env=UNDER_TRACER,
    )


def report_in_one_write(strace, command):
    """On a full disk, but standard error is only taken if it came in one write."""
    with tempfile.NamedTemporaryFile() as log, open("/dev/full", "wb") as full:
        status, errors = run(
            traced(strace, command, "trace=write", log.name), stdout=full, env=UNDER_TRACER
        )
        writes = sum(1 for line in log.read().decode().splitlines() if line.startswith("write(2,"))
    return status, errors if writes == 1 else f"in {writes} writes: ".encode() + errors


def traced_cases(strace):
    return [
        (
            "standard output's close fails",
            2,
            expected_line(OUTPUT_FAILURE, errno.EIO, False),
            lambda command: with_failing_close(strace, command),
        ),
        (
            "the report is one write",
            2,
            expected_line(OUTPUT_FAILURE, errno.ENOSPC, False),
            lambda command: report_in_one_write(strace, command),
        ),
    ]


def cases(windows):
    """Each case: its name, the expected status, a pattern of standard error, and its run."""
    closed_pipe = (2, expected_line(OUTPUT_FAILURE, errno.EPIPE, windows))
    return [
        (
            "standard output on /dev/full",
            2,
            expected_line(OUTPUT_FAILURE, errno.ENOSPC, windows),
            on_full_disk,
        ),
        (
            "standard output closed",
            2,
            expected_line(OUTPUT_FAILURE, errno.EBADF, windows),
            with_closed_stdout,
        ),
        (
            "a directory as standard input",
            2,
            expected_line(INPUT_FAILURE, errno.EISDIR, windows),
            reading_a_directory,
        ),
        (
            "a closed pipe, SIGPIPE ignored",
            *closed_pipe,
            lambda command: on_closed_pipe(command, sigpipe_ignored=True),
        ),
        (
            "a closed pipe, SIGPIPE at its default",
            *(closed_pipe if windows else (-signal.SIGPIPE, "")),
            lambda command: on_closed_pipe(command, sigpipe_ignored=False),
        ),
    ]


def main():
    arguments = sys.argv[1:]
    windows = arguments[:1] == ["--windows"]
    if windows:
        arguments = arguments[1:]
    strace = None
    if arguments[:1] == ["--strace"] and len(arguments) > 1:
        strace, arguments = arguments[1], arguments[2:]
    command = arguments
    if not command:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if not os.path.exists("/dev/full"):
        print("no /dev/full here: skipped")
        return SKIPPED
    failures = 0
    all_cases = cases(windows) + (traced_cases(strace) if strace else [])
    for name, status, errors, attempt in all_cases:
        got_status, got_errors = attempt(command)
        if got_status == status and re.fullmatch(errors.encode(), got_errors):
            print(f"ok: {name}")
            continue
        failures += 1
        print(
            f"FAILED: {name}: status {got_status}, expected {status};"
            f" standard error {got_errors!r}, expected {errors!r}"
        )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
