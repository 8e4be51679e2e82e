"""Runs the program on a pseudo-terminal and types the worked example as a
person would: each answer only once its prompt is on the screen, a key at a
time, Enter as a carriage return. Checks that "Press Enter..." really waits,
and that the final screen, the typing echoed, is the worked example. Then
types the integer with more text after it on its line, "-19 x": the pause
takes the rest of that line, " " and "x", and the program ends at once,
without waiting for another Enter.

Usage: terminal_test.py COMMAND...  (the program, after any emulator)
Exits with 77 (skipped) where there are no pseudo-terminals to be had.
"""

import contextlib
import io
import os
import sys
import time

SKIPPED = 77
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


class Terminal:
    """The program on a pseudo-terminal of pexpect's, all that it shows kept."""

    def __init__(self, command):
        import pexpect

        self.shown_bytes = io.BytesIO()
        self.child = pexpect.spawn(command[0], command[1:], timeout=PATIENCE, echo=True)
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


def can_open_pseudo_terminals():
    """pexpect, and a pseudo-terminal to be had; False, said why, where not."""
    try:
        import pexpect  # noqa: F401
        import pty

        for end in pty.openpty():
            os.close(end)
    except ImportError as missing:
        print(f"skipped: {missing.name} is not installed here (Debian: python3-pexpect)")
        return False
    except OSError as error:  # "out of pty devices"
        print(f"skipped: no pseudo-terminal to be had ({error})")
        return False
    return True


@contextlib.contextmanager
def typing_into(command):
    """The program on the terminal, with the modulus 26 typed; killed if it
    is still running at the end."""
    terminal = Terminal(command)
    try:
        terminal.wait_for("Enter the modulus (a Natural number): ")
        terminal.type("26\r")
        terminal.wait_for("Enter the number: ")
        yield terminal
    finally:
        if terminal.child.isalive():
            terminal.child.terminate(force=True)


def worked_example(command):
    with typing_into(command) as terminal:
        terminal.type("-19\r")
        terminal.wait_for("Press Enter...")
        if not terminal.holds_the_terminal_for(PAUSE_CHECK):
            raise AssertionError(
                f"it did not wait for Enter: it wrote or ended, {terminal.shown()[-60:]!r}"
            )
        terminal.type("\r")
        status = terminal.ended()

    if status != 0:
        raise AssertionError(f"exit status {status}")
    if terminal.shown() != EXPECTED_SCREEN:
        raise AssertionError(
            f"final screen differs:\n{terminal.shown()!r}\nexpected:\n{EXPECTED_SCREEN!r}"
        )
    print("the worked example, typed on a terminal, came out as expected")


def text_after_the_integer(command):
    with typing_into(command) as terminal:
        terminal.type("-19 x\r")
        status = terminal.ended()
    # The worked example's screen from the integer on, but for the Enter that
    # nobody typed at the pause.
    rest = EXPECTED_SCREEN.split("Enter the number: -19\n", 1)[1][: -len("\n")]
    if status != 0 or not terminal.shown().endswith("Enter the number: -19 x\n" + rest):
        raise AssertionError(f"status {status}, screen {terminal.shown()[-200:]!r}")
    print("after text on the integer's line, the pause took it and the program ended")


def main():
    command = sys.argv[1:]
    if not can_open_pseudo_terminals():
        return SKIPPED
    for scenario in (worked_example, text_after_the_integer):
        scenario(command)
    return 0


if __name__ == "__main__":
    sys.exit(main())
