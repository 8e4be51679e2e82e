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
import os
import select
import subprocess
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
    def __init__(self, command, master, slave):
        self.master = master
        self.process = subprocess.Popen(
            command, stdin=slave, stdout=slave, stderr=slave, close_fds=True
        )
        os.close(slave)
        self.screen = b""

    def read_for(self, seconds):
        """Collects output for up to `seconds`; False once the program has closed the terminal."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return True
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return True
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # Linux reports the closed far end as EIO
                return False
            if not chunk:
                return False
            self.screen += chunk

    def wait_for(self, text):
        deadline = time.monotonic() + PATIENCE
        while not self.screen.endswith(text.encode()):
            if time.monotonic() > deadline or not self.read_for(0.05):
                raise AssertionError(f"{text!r} is not on the screen; it shows {self.shown()!r}")

    def type(self, keys):
        for key in keys:
            os.write(self.master, key.encode())
            time.sleep(KEY_DELAY)

    def shown(self):
        # The terminal turns each newline into a carriage return and a newline.
        return self.screen.decode("utf-8", "replace").replace("\r\n", "\n")


def open_pseudo_terminal():
    """The master and slave ends of a new pseudo-terminal, or None where none can be had."""
    try:
        import pty  # only where pseudo-terminals exist

        return pty.openpty()
    except (ImportError, OSError) as error:  # OSError: "out of pty devices"
        print(f"no pseudo-terminal to be had ({error}): skipped")
        return None


@contextlib.contextmanager
def typing_into(command, ends):
    """The program on the terminal, with the modulus 26 typed; killed if it
    is still running at the end."""
    terminal = Terminal(command, *ends)
    try:
        terminal.wait_for("Enter the modulus (a Natural number): ")
        terminal.type("26\r")
        terminal.wait_for("Enter the number: ")
        yield terminal
    finally:
        if terminal.process.poll() is None:
            terminal.process.kill()
        os.close(terminal.master)


def worked_example(command, ends):
    with typing_into(command, ends) as terminal:
        terminal.type("-19\r")
        terminal.wait_for("Press Enter...")

        terminal.read_for(PAUSE_CHECK)
        if terminal.process.poll() is not None:
            raise AssertionError("the program ended without waiting for Enter")
        if not terminal.shown().endswith("Press Enter..."):
            raise AssertionError(f"output after the pause prompt: {terminal.shown()[-60:]!r}")

        terminal.type("\r")
        terminal.read_for(PATIENCE)  # until the program closes the terminal
        status = terminal.process.wait(timeout=PATIENCE)

    if status != 0:
        raise AssertionError(f"exit status {status}")
    if terminal.shown() != EXPECTED_SCREEN:
        raise AssertionError(
            f"final screen differs:\n{terminal.shown()!r}\nexpected:\n{EXPECTED_SCREEN!r}"
        )
    print("the worked example, typed on a terminal, came out as expected")


def text_after_the_integer(command, ends):
    with typing_into(command, ends) as terminal:
        terminal.type("-19 x\r")
        if terminal.read_for(PATIENCE):  # True: the program still holds the terminal
            raise AssertionError("the pause waited for Enter after text on the integer's line")
        status = terminal.process.wait(timeout=PATIENCE)
    # The worked example's screen from the integer on, but for the Enter that
    # nobody typed at the pause.
    rest = EXPECTED_SCREEN.split("Enter the number: -19\n", 1)[1][: -len("\n")]
    if status != 0 or not terminal.shown().endswith("Enter the number: -19 x\n" + rest):
        raise AssertionError(f"status {status}, screen {terminal.shown()[-200:]!r}")
    print("after text on the integer's line, the pause took it and the program ended")


def main():
    command = sys.argv[1:]
    for scenario in (worked_example, text_after_the_integer):
        ends = open_pseudo_terminal()
        if ends is None:
            return SKIPPED
        scenario(command, ends)
    return 0


if __name__ == "__main__":
    sys.exit(main())
