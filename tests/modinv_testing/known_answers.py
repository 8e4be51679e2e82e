"""The program's messages (tests/messages.txt) and the known answers over
the whole 32-bit range (tests/known_inverses.txt), which the C++ tests and
the package check both hold the program to, and the lines that the dialogue
must print for each pair it can be asked."""

import dataclasses
import os
import pathlib
import re

TESTS = pathlib.Path(__file__).resolve().parent.parent
MESSAGES_FILE = TESTS / "messages.txt"
KNOWN_INVERSES_FILE = TESTS / "known_inverses.txt"


@dataclasses.dataclass(frozen=True)
class Message:
    name: str
    text: str
    line: int  # in messages.txt
    words: tuple  # (words, their line in messages.txt), as read


def read_messages(path=MESSAGES_FILE):
    """Each message by its name, in the order of the file."""
    messages = {}
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        words = re.fullmatch(r"\s+words: (.+)", line)
        if words:
            assert messages, f"{path.name}:{number}: words before any message"
            last = messages[next(reversed(messages))]
            messages[last.name] = dataclasses.replace(
                last, words=last.words + ((words.group(1), number),)
            )
            continue
        name, separator, text = line.partition(": ")
        assert separator and re.fullmatch(r"[a-z_]+", name), f"{path.name}:{number}: {line!r}"
        assert name not in messages, f"{path.name}:{number}: {name} again"
        messages[name] = Message(name, text, number, ())
    return messages


MESSAGES = read_messages()


@dataclasses.dataclass(frozen=True)
class Known:
    modulus: int
    integer: int
    answer: object  # the inverse, 0 where there is none and nothing is said, or a message's name
    line: int  # in known_inverses.txt


def read_known(path=KNOWN_INVERSES_FILE):
    known = []
    for number, line in enumerate(path.read_text().splitlines(), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split()
        assert len(fields) == 3, f"{path.name}:{number}: not modulus, integer and answer: {line!r}"
        modulus, integer, answer = fields
        answer = int(answer) if re.fullmatch(r"[0-9]+", answer) else answer
        assert answer in MESSAGES or isinstance(
            answer, int
        ), f"{path.name}:{number}: {answer} is no message of {MESSAGES_FILE.name}"
        known.append(Known(int(modulus), int(integer), answer, number))
    return known


KNOWN = read_known()


def reason_begins():
    """How every reason for no inverse begins, the name of the function that
    gives it ("modularInverse(): "): the part up to the last ": " that the
    known answers' reasons share, which a reason in other words shares too."""
    shared = os.path.commonprefix(
        sorted({MESSAGES[c.answer].text for c in KNOWN if c.answer in MESSAGES})
    )
    assert ": " in shared, f"the reasons of {MESSAGES_FILE.name} begin with no name in common"
    return shared[: shared.rindex(": ") + 2]


def dialogue_cases():
    """The known cases that the dialogue can be asked: a modulus from 1 (it
    asks again for any other) and an integer other than 0 (likewise)."""
    return [case for case in KNOWN if case.modulus >= 1 and case.integer]


def dialogue_answer(case):
    """The reason lines and the result line that the dialogue prints for a
    known case. It passes on an integer from 1 to the modulus as it is, and
    reduces any other to its residue first, which modularInverse answers as
    it answers the integer itself, unless the residue is 0: then there is no
    inverse, and the reason is the zero argument."""
    modulus, integer, answer = case.modulus, case.integer, case.answer
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    if reduced == 0:
        answer = "zero_argument"
    reasons = [] if isinstance(answer, int) else [MESSAGES[answer].text]
    shown = answer if isinstance(answer, int) and answer else MESSAGES["no_inverse"].text
    return reasons, MESSAGES["result"].text.replace("{}", str(shown))
