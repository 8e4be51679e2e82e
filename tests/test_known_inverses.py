"""tests/known_inverses.txt, the known answers that the C++ tests hold
modularInverse to and the package check every shipped program: each line
against Python's own arithmetic (pow, integers of any size), the cases that
its comments promise there, and the dialogue's answer that the package
check expects of a line, against the program's transcripts."""

import math
import re

from modinv_testing.transcripts import CASES, read_case
from modinv_testing.known_answers import (
    KNOWN,
    KNOWN_INVERSES_FILE,
    MESSAGES,
    dialogue_answer,
    dialogue_cases,
    reason_begins,
)

WHERE = f"tests/{KNOWN_INVERSES_FILE.name}"
LOWEST, HIGHEST = -(2**31), 2**31 - 1


def answer_of(modulus, integer):
    """What modularInverse must give: the inverse from 1 to |modulus| - 1;
    else 0, with the reason why: a zero argument (a modulus of 0, an integer
    of 0, or a negative one that is a multiple of the modulus), or a factor
    shared with the modulus; modulo 1 there is nothing to say for an integer
    above 0."""
    divisor = abs(modulus)
    if divisor == 0 or integer == 0 or (integer < 0 and integer % divisor == 0):
        return "zero_argument"
    if divisor == 1:
        return 0
    residue = integer % divisor
    if math.gcd(residue, divisor) != 1:
        return "not_coprime"
    return pow(residue, -1, divisor)


def test_each_answer_as_python_computes_it():
    wrong = [
        f"{WHERE}:{case.line}: modulus {case.modulus}, integer {case.integer}: {case.answer},"
        f" not {answer_of(case.modulus, case.integer)}"
        for case in KNOWN
        if case.answer != answer_of(case.modulus, case.integer)
        or not LOWEST
        <= min(case.modulus, case.integer)
        <= max(case.modulus, case.integer)
        <= HIGHEST
    ]
    assert not wrong, "; ".join(wrong)


def test_the_cases_of_the_whole_range_are_there():
    pairs = {(case.modulus, case.integer) for case in KNOWN}
    twice = len(KNOWN) - len(pairs)
    assert not twice, f"{WHERE} has {twice} pairs twice"
    boundaries = [2**bit + step for bit in range(2, 31) for step in (-1, 0, 1)] + [HIGHEST]
    fibonacci = [1, 2]
    while fibonacci[-1] + fibonacci[-2] <= HIGHEST:
        fibonacci.append(fibonacci[-1] + fibonacci[-2])
    wanted = {
        "every boundary modulus with 2 and -2": {
            (modulus, integer) for modulus in boundaries for integer in (2, -2)
        },
        "consecutive Fibonacci numbers, each way round": {
            pair
            for low, high in zip(fibonacci, fibonacci[1:])
            for pair in ((high, low), (low, high))
        },
        "the limits": {(HIGHEST, LOWEST), (HIGHEST, HIGHEST - 1), (1, LOWEST), (LOWEST, LOWEST)},
    }
    lacking = {what: sorted(cases - pairs) for what, cases in wanted.items() if cases - pairs}
    assert not lacking, f"{WHERE} lacks {lacking}"
    answers = {case.answer for case in KNOWN if not isinstance(case.answer, int) or not case.answer}
    every = {0, "zero_argument", "not_coprime"}
    assert answers == every, f"{WHERE} has the answers {answers} of no inverse, not {every}"


def test_the_dialogue_answers_as_the_package_check_expects():
    """Each transcript case that asks for one pair and gives it an answer
    is a known case, whose answer in the dialogue, as the package check
    expects it, is the transcript's."""
    known = {(case.modulus, case.integer): case for case in dialogue_cases()}
    result_begins = MESSAGES["result"].text.partition("{}")[0]
    checked = 0
    for path in CASES:
        case = read_case(path)
        asked = re.fullmatch(rb"(-?[0-9]+)\n(-?[0-9]+)\n\n", case["stdin"])
        if not asked or case["status"] != 0:
            continue
        pair = tuple(int(number) for number in asked.groups())
        assert pair in known, f"{path.name} asks for {pair}, which is no line of {WHERE}"
        lines = case["stdout"].decode().split("\n")
        shown = (
            [line for line in lines if line.startswith(reason_begins())],
            next(line for line in lines if line.startswith(result_begins)),
        )
        expected = dialogue_answer(known[pair])
        assert (
            shown == expected
        ), f"{path.name}: the program shows {shown}, the check expects {expected}"
        checked += 1
    assert checked >= 5, f"only {checked} transcript cases ask for one pair"
