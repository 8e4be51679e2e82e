"""What the tests (tests/), the package check (packaging/release) and the
benchmarks (bench/) share about the program: the worked example, its result
line, how a run ended, and (in the modules here) the runner of the transcript
cases and the program on a pseudo-terminal.

Import it with tests/ on the path: pytest puts it there for tests/, and
packaging/release and bench/ are run with PYTHONPATH naming it.
"""

import re
import shutil

from .known_answers import MESSAGES

# The README's session: the modulus 26, the integer -19 (reduced to 7), and
# the Enter at the closing pause. Its inverse is 15.
WORKED_EXAMPLE = b"26\n-19\n\n"
WORKED_EXAMPLE_INVERSE = 15

# The line that gives the dialogue's result, the result its group: the
# inverse, or "invalid (zero returned)". A pattern of a line in a text, made
# from the result's message in tests/messages.txt.
_BEFORE, _, _AFTER = MESSAGES["result"].text.partition("{}")
RESULT_LINE = re.compile(f"^{re.escape(_BEFORE)}(.*){re.escape(_AFTER)}$", re.MULTILINE)


# What a working tree holds that a fresh clone does not, left out of a copy
# of the sources that stands for a newcomer's clone (shutil.copytree's ignore).
NOT_IN_A_CLONE = shutil.ignore_patterns(
    ".git", "build", "build-*", "dist", "__pycache__", "node_modules"
)


def ending_of(status):
    """How a run ended, from its status as subprocess gives it."""
    return f"killed by signal {-status}" if status < 0 else f"exit status {status}"
