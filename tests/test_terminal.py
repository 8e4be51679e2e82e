"""The program on a pseudo-terminal, typed into key by key, each answer
once its prompt shows (modinv_testing.terminal): the worked example, where
"Press Enter..." must wait and the final screen be the README's; and the
integer typed as "-19 x", where the pause takes the rest of its line and the
program ends without waiting for Enter. Skipped, saying why, where pexpect
is missing or no pseudo-terminal can be had, and for a Windows program."""

import pytest

from modinv_testing import terminal


@pytest.mark.parametrize("scenario", terminal.SCENARIOS, ids=lambda scenario: scenario.__name__)
def test_typed(scenario, on_a_terminal):
    scenario(on_a_terminal)
