"""The program on a pseudo-terminal, typed into as a person types: each
answer only once its prompt is on the screen, a key at a time, Enter as a
carriage return. pexpect (Debian's python3-pexpect) drives the terminal; it
is imported where it is used, so that what cannot run here says why.

The scenarios raise AssertionError, saying what the screen showed: the tests
(tests/test_terminal.py) and the package check (packaging/release) run them.
"""

import contextlib
import io
import os
import time

PATIENCE = 10.0  # seconds to wait for a prompt before calling it missing
KEY_DELAY = 0.03
PAUSE_CHECK = 0.5  # how long the program must sit at "Press Enter..."

EXPECTED_SCREEN = (
    "Main(): This program obtains a Natural number modulus and a non-zero integer from the user"
    " and calculates the multiplicative inverse of the integer mod the modulus.\n"
    "\n"
    "Enter the modulus (a Natural number): 26\n"
    "OK, the modulus entered was: 26.\n"
    "\n"
    "Now the Integer entered can be negative, but it must be non-zero.\n"
    "It must be relatively prime with the modulus, but the calculation function checks for"
    " that, so don't worry about that right now.\n"
    "Enter the number: -19\n"
    "\n"
    "Main(): Reducing the user Integer entered using the modulus... reduced to: 7.\n"
    "\n"
    "Main(): The calculated multiplicative inverse of the number is: 15.\n"
    "\n"
    "Press Enter...\n"
    "\n"
)


def why_unavailable():
    """Why the program cannot be put on a pseudo-terminal here (pexpect
    missing, or no pseudo-terminal to be had), or None where it can."""
    try:
        import pexpect  # noqa: F401
        import pty

        for end in pty.openpty():
            os.close(end)
    except ImportError as missing:
        return f"{missing.name} is not installed here (Debian: python3-pexpect)"
    except OSError as error:  # "out of pty devices"
        return f"no pseudo-terminal to be had ({error})"
    return None


class ProgramOnTerminal:
    """The program on a pseudo-terminal of pexpect's, all that it shows kept."""

    def __init__(self, command):
        import pexpect

        self.shown_bytes = io.BytesIO()
        command = [str(part) for part in command]
        try:
            self.child = pexpect.spawn(command[0], command[1:], timeout=PATIENCE, echo=True)
        except pexpect.ExceptionPexpect as error:
            raise AssertionError(f"{' '.join(command)} cannot start: {error}") from None
        self.child.logfile_read = self.shown_bytes

    def wait_for(self, text):
        import pexpect

        try:
            self.child.expect_exact(text)
        except (pexpect.EOF, pexpect.TIMEOUT):
            raise AssertionError(
                f"{text!r} is not on the screen; it shows {self.shown()!r}"
            ) from None

    def holds_the_terminal_for(self, seconds):
        """True if the program neither wrote nor ended for `seconds`."""
        import pexpect

        try:
            self.child.expect([pexpect.EOF, r"[\s\S]"], timeout=seconds)
        except pexpect.TIMEOUT:
            return True
        return False

    def type(self, keys):
        for key in keys:
            self.child.send(key)
            time.sleep(KEY_DELAY)

    def ended(self):
        """Its exit status, once it has closed the terminal."""
        import pexpect

        try:
            self.child.expect(pexpect.EOF)
        except pexpect.TIMEOUT:
            raise AssertionError(
                f"it did not end within {PATIENCE} s; it shows {self.shown()[-200:]!r}"
            ) from None
        self.child.close()
        return (
            self.child.exitstatus if self.child.signalstatus is None else -self.child.signalstatus
        )

    def shown(self):
        # The terminal turns each newline into a carriage return and a newline.
        return self.shown_bytes.getvalue().decode("utf-8", "replace").replace("\r\n", "\n")


@contextlib.contextmanager
def typing_into(command):
    """The program on the terminal, with the modulus 26 typed; killed if it
    is still running at the end."""
    terminal = ProgramOnTerminal(command)
    try:
        terminal.wait_for("Enter the modulus (a Natural number): ")
        terminal.type("26\r")
        terminal.wait_for("Enter the number: ")
        yield terminal
    finally:
        if terminal.child.isalive():
            terminal.child.terminate(force=True)


def worked_example(command):
    """The worked example typed key by key: "Press Enter..." must wait, and
    the final screen, the typing echoed, must be the README's."""
    with typing_into(command) as terminal:
        terminal.type("-19\r")
        terminal.wait_for("Press Enter...")
        assert terminal.holds_the_terminal_for(
            PAUSE_CHECK
        ), f"it did not wait for Enter: it wrote or ended, {terminal.shown()[-60:]!r}"
        terminal.type("\r")
        status = terminal.ended()
    assert status == 0, f"exit status {status}; it shows {terminal.shown()[-200:]!r}"
    assert (
        terminal.shown() == EXPECTED_SCREEN
    ), f"final screen differs:\n{terminal.shown()!r}\nexpected:\n{EXPECTED_SCREEN!r}"


def text_after_the_integer(command):
    """The integer typed as "-19 x": the pause takes the rest of its line,
    " " and "x", and the program ends at once, without waiting for Enter."""
    with typing_into(command) as terminal:
        terminal.type("-19 x\r")
        status = terminal.ended()
    # The worked example's screen from the integer on, but for the Enter that
    # nobody typed at the pause.
    rest = EXPECTED_SCREEN.split("Enter the number: -19\n", 1)[1][: -len("\n")]
    assert status == 0 and terminal.shown().endswith(
        "Enter the number: -19 x\n" + rest
    ), f"status {status}, screen {terminal.shown()[-200:]!r}"


SCENARIOS = (worked_example, text_after_the_integer)
