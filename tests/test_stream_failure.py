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
failed output, and the report on standard error must be one write. Without
it, those two are skipped.

A run that does not end in time is killed, with anything it started. Every
test is skipped where there is no /dev/full.
"""

import errno
import functools
import os
import re
import signal
import subprocess
import tempfile

import pytest

from modinv_testing import WORKED_EXAMPLE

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


def with_failing_close(strace, command):
    """Standard output is /dev/null, which nothing else in the run opens, so
    that its close is the one call traced on that path (-P) and made to fail,
    however many closes the C library, or a sanitizer's runtime, makes before
    it: AddressSanitizer's number of them is not the same in every run."""
    return run(
        [strace, "-qq", "-o", os.devnull, "-P", os.devnull, "-e", "trace=close"]
        + ["-e", "inject=close:error=EIO:when=1", *command],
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


@pytest.fixture(autouse=True)
def full_disk_here():
    if not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full here")


def output_failure(error):
    """What each platform gives for an output that fails with `error`: status
    2 and a pattern of the line that names its cause."""
    return lambda windows: (2, expected_line(OUTPUT_FAILURE, error, windows))


def ended_by_sigpipe(windows):
    """A closed pipe, SIGPIPE at its default: the signal ends the program.
    Windows has no SIGPIPE, so there it is an output that fails."""
    return output_failure(errno.EPIPE)(windows) if windows else (-signal.SIGPIPE, "")


# Each case: its run, which gives the status and standard error, and what is
# expected of them, for a Windows program or not.
CASES = {
    "standard output on /dev/full": (on_full_disk, output_failure(errno.ENOSPC)),
    "standard output closed": (with_closed_stdout, output_failure(errno.EBADF)),
    "a directory as standard input": (
        reading_a_directory,
        lambda windows: (2, expected_line(INPUT_FAILURE, errno.EISDIR, windows)),
    ),
    "a closed pipe, SIGPIPE ignored": (
        functools.partial(on_closed_pipe, sigpipe_ignored=True),
        output_failure(errno.EPIPE),
    ),
    "a closed pipe, SIGPIPE at its default": (
        functools.partial(on_closed_pipe, sigpipe_ignored=False),
        ended_by_sigpipe,
    ),
}


TRACED_CASES = {
    "standard output's close fails": (errno.EIO, with_failing_close),
    "the report is one write": (errno.ENOSPC, report_in_one_write),
}


def expect_run(got, status, errors):
    got_status, got_errors = got
    assert got_status == status and re.fullmatch(errors.encode(), got_errors), (
        f"status {got_status}, expected {status};"
        f" standard error {got_errors!r}, expected {errors!r}"
    )


@pytest.mark.parametrize("name", CASES)
def test_failing_stream(name, command, windows):
    attempt, expected = CASES[name]
    expect_run(attempt(command), *expected(windows))


@pytest.mark.parametrize("name", TRACED_CASES)
def test_traced(name, strace, command):
    error, attempt = TRACED_CASES[name]
    expect_run(attempt(strace, command), 2, expected_line(OUTPUT_FAILURE, error, False))
