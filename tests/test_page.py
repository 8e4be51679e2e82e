"""The web page in each browser engine, typed into as a person types, each
entry once the program waits for it, its screen compared with what a
terminal shows for the same typing: the program itself (--reference-program),
run here with the same entries given one at a time, each once it waits to
read, its output and the entries echoed in order.

  transcripts  each transcript case whose input can be typed: its lines
               entered one by one, Ctrl-D where its input ends; the screen
               as the terminal's, and the exit status the case's; and, where
               the dialogue gave a result, the steps of the computation shown
               beside it, every row holding, that give the same result.
  behaviour    the end of the input, the end of a run and a run again,
               pasted lines, what a run found in words and its
               back-substitution against Python's arithmetic, the examples
               and the history, the form and links, the layout of a desktop
               and a phone, the start, axe-core, and nothing requested beyond
               the page or kept, each from file:// and from a web server on
               this machine.

Run with pytest (tests/conftest.py has the options):
  pytest tests/test_page.py --page PAGE --reference-program PROGRAM [--engine NAME]... [-m GROUP]
WebKit needs an X display: run it under xvfb-run.
"""

import contextlib
import fcntl
import os
import pathlib
import re
import subprocess
import time

import pytest
from modinv_testing import RESULT_LINE
from modinv_testing.known_answers import MESSAGES
from modinv_testing.transcripts import CASES, read_case

from modinv_testing.browsers import (
    PATIENCE,
    Page,
    WebKit,
    page_screen,
    typed_entries,
)

AXE = pathlib.Path(__file__).resolve().parent / "node_modules" / "axe-core" / "axe.min.js"
WORKED_EXAMPLE_TYPED = ["26\n", "-19\n", "\n"]
MINUS, TIMES = "-", "\u00d7"


# What a terminal shows.


def process_state(pid):
    return pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0]


@pytest.fixture(scope="session")
def read_syscall():
    """What /proc/PID/syscall begins with while a program waits to read an empty pipe."""
    cat = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            words = pathlib.Path(f"/proc/{cat.pid}/syscall").read_text().split()
            if len(words) > 1 and words[1] == "0x0" and process_state(cat.pid) == "S":
                return words[0]
            time.sleep(0.01)
        pytest.fail("cat never waited to read its standard input")
    finally:
        cat.kill()
        cat.wait()


class PipedProgram:
    """The program with its standard output and error on one pipe, as on a
    terminal, and each entry given only once it waits to read."""

    def __init__(self, program, read_syscall):
        self.read_syscall = read_syscall
        self.process = subprocess.Popen(
            program, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT
        )
        descriptor = self.process.stdout.fileno()
        fcntl.fcntl(
            descriptor, fcntl.F_SETFL, fcntl.fcntl(descriptor, fcntl.F_GETFL) | os.O_NONBLOCK
        )
        self.screen = b""

    def drain(self):
        while chunk := self.process.stdout.read():
            self.screen += chunk

    def waits_or_ended(self):
        """True once the program waits to read its input; False once it has ended."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            self.drain()
            if self.process.poll() is not None:
                return False
            try:
                words = pathlib.Path(f"/proc/{self.process.pid}/syscall").read_text().split()
                if (
                    words[:2] == [self.read_syscall, "0x0"]
                    and process_state(self.process.pid) == "S"
                ):
                    self.drain()
                    return True
            except (OSError, IndexError):
                pass
            time.sleep(0.002)
        raise AssertionError("the program neither read nor ended")

    def enter(self, entry):
        if entry is None:
            self.process.stdin.close()
        else:
            self.process.stdin.write(entry.encode())
            self.process.stdin.flush()
            self.screen += entry.encode()

    def finish(self):
        status = self.process.wait(timeout=PATIENCE)
        self.drain()
        return self.screen.decode("utf-8", "replace"), status


@pytest.fixture(scope="session")
def terminal(reference_program, read_syscall):
    """What a terminal shows for those entries, and the exit status."""

    def screen_of(entries):
        program = PipedProgram(reference_program, read_syscall)
        try:
            for entry in entries:
                if not program.waits_or_ended():
                    break
                program.enter(entry)
            if program.process.stdin and not program.process.stdin.closed:
                program.process.stdin.close()
            return program.finish()
        finally:
            if program.process.poll() is None:
                program.process.kill()
                program.process.wait()

    return screen_of


def typeable(text):
    return all(character == "\n" or " " <= character <= "~" for character in text)


# What the page shows beside its screen, held to the screen and to Python's
# arithmetic.


def written(number):
    return f"({number})" if number < 0 else f"{number}"


def expect_steps_as_the_result(what, screen, steps):
    """The steps beside a screen that gave a result: the modulus and the
    integer first, then each division, every remainder the modulus times s
    plus the integer times t, down to 0; the last remainder before 0 is the
    greatest common divisor, and the inverse that its t gives is the one
    that the dialogue printed. No result, no steps."""
    results = [found.group(1) for found in map(RESULT_LINE.match, screen.splitlines()) if found]
    if not results:
        assert steps is None, f"{what}: steps shown with no result: {steps}"
        return
    assert steps is not None, f"{what}: no steps beside the result {results[0]}"
    cells, sentence, marked, opened = steps
    rows = [[int(cell or 0) for cell in row[1:5]] for row in cells]
    modulus, integer = rows[0][1], rows[1][1]
    for number, (quotient, remainder, s, t) in enumerate(rows):
        label = "start" if number < 2 else str(number - 1)
        assert cells[number][0] == label, f"{what}: row {number} is numbered {cells[number][0]!r}"
        assert (
            remainder == modulus * s + integer * t
        ), f"{what}: row {number} does not hold: {cells[number]}"
        if number < 2:
            continue
        assert (
            rows[number - 2][1] == quotient * rows[number - 1][1] + remainder
        ), f"{what}: row {number} is no division: {cells[number]}"
        # Each division written as a student writes it, in Python's numbers.
        division = f"{rows[number - 2][1]} = {quotient} {TIMES} {rows[number - 1][1]} + {remainder}"
        assert cells[number][5].startswith(
            division
        ), f"{what}: row {number} reads {cells[number][5]!r}, not {division}"
    assert rows[-1][1] == 0 and all(
        row[1] != 0 for row in rows[:-1]
    ), f"{what}: the remainders do not end at the first 0: {cells}"
    divisor, s, t = rows[-2][1], rows[-2][2], rows[-2][3]
    assert (
        marked == [len(rows) - 2] and "greatest common divisor" in cells[-2][5]
    ), f"{what}: the rows marked as the divisor's: {marked}, {cells[-2]}"
    assert opened, f"{what}: the steps are collapsed on a wide window"
    if divisor == 1 and modulus > 1:
        said = f"{modulus} {TIMES} {written(s)} + {integer} {TIMES} {written(t)} = 1"
        assert said in sentence, f"{what}: the sentence {sentence!r} does not say {said}"
        inverse = str(t % modulus)
        assert results[0] == inverse and sentence.endswith(
            f" {inverse}."
        ), f"{what}: the steps give {inverse} ({sentence!r}), the dialogue {results[0]}"
    else:
        assert (
            results[0] == "invalid (zero returned)" and "no inverse" in sentence
        ), f"{what}: the steps say {sentence!r}, the dialogue {results[0]}"


def expect_same(what, page_result, terminal_result):
    assert (
        page_result == terminal_result
    ), f"{what}:\n  page:     {page_result!r}\n  terminal: {terminal_result!r}"


def transcript_cases():
    """Every case, those whose input a keyboard cannot type into an entry line skipped."""
    for path in CASES:
        stdin = read_case(path)["stdin"]
        marks = [pytest.mark.transcripts]
        if not typeable(stdin.decode("latin-1")):
            marks.append(pytest.mark.skip(reason="its input has a byte that cannot be typed"))
        yield pytest.param(path, id=path.stem, marks=marks)


@pytest.mark.parametrize("case_path", transcript_cases())
def test_transcript_typed_into_the_page(browser, page_path, terminal, case_path):
    name = case_path.stem
    case = read_case(case_path)
    entries = typed_entries(case["stdin"].decode("utf-8", "replace"))
    expected = terminal(entries)
    page = Page(browser, page_path.as_uri())
    expect_same(name, page_screen(page, entries), expected)
    expect_steps_as_the_result(name, expected[0], page.steps())
    assert (
        expected[1] == case["status"]
    ), f"{name}: exit status {expected[1]}, the case says {case['status']}"


# The behaviours beyond the transcripts, each a test of the page, opened from
# file:// and from a web server on this machine; after each, the browser must
# have asked for nothing but the page, and its console must be empty.


@pytest.fixture(params=["file", "server"])
def page_url(request, page_path, page_server):
    if request.param == "file":
        return page_path.as_uri()
    return page_server.url(page_path.name)


@pytest.fixture
def page(browser, engine, page_url, page_path, page_server):
    """The page, opened afresh; after the test, nothing requested beyond it,
    of the browser or of the server, and nothing on the browser's console."""
    engine.requests_made(browser)
    engine.console(browser)
    asked_before = len(page_server.requested)
    yield Page(browser, page_url)
    others = [
        asked
        for asked in engine.requests_made(browser)
        # data: URLs are the page's own bytes, such as its empty icon, or the
        # browser's (a font of Firefox's), never a request of the network.
        if asked.split("#")[0] != page_url and not asked.startswith("data:")
    ]
    assert not others, f"requests beyond the page: {others}"
    errors = engine.console(browser)
    assert not errors, f"the browser's console: {errors}"
    server_asked = [
        path for path in page_server.requested[asked_before:] if "/" + page_path.name not in path
    ]
    assert not server_asked, f"the server was asked for more than the page: {server_asked}"


@pytest.mark.behaviour
class TestTheEndOfTheInput:
    def test_ctrl_d_after_the_modulus(self, page, terminal):
        entries = ["26\n", None]
        expect_same("Ctrl-D after the modulus", page_screen(page, entries), terminal(entries))
        set_apart = page.browser.execute_script(
            "return Array.from(document.querySelectorAll('#screen .error'), e => e.textContent);"
        )
        assert set_apart == [
            "Main(): The input ended before the number was entered.\n"
        ], f"standard error, set apart on the screen: {set_apart}"

    def test_ctrl_d_wherever_the_focus_is(self, page, engine, terminal):
        from selenium.webdriver.common.keys import Keys

        page.waits_or_ended()
        page.entry.send_keys("26" + Keys.ENTER)
        page.waits_or_ended()
        # Text sent without Enter: the run goes on, and the focus is the entry's.
        page.entry.send_keys("1")
        page.screen.click()
        engine.press_ctrl_d(page.browser)
        page.waits_or_ended()
        assert (
            page.focused() == "entry"
        ), f"after Ctrl-D the focus is on {page.focused()!r}, not the entry"
        page.screen.click()
        engine.press_ctrl_d(page.browser)
        expect_same(
            "Ctrl-D with the focus on the screen",
            (page.shown(), page.exit_status()),
            terminal(["26\n", "1", None]),
        )

    def test_ctrl_shift_d(self, page, terminal):
        """Ctrl-D with Shift held, or Caps Lock on: the key is D, not d."""
        from selenium.webdriver.common.keys import Keys

        page.waits_or_ended()
        page.entry.send_keys("26" + Keys.ENTER)
        page.waits_or_ended()
        page.entry.send_keys(Keys.CONTROL + Keys.SHIFT + "d" + Keys.NULL)
        expect_same("Ctrl+Shift+D", (page.shown(), page.exit_status()), terminal(["26\n", None]))

    @pytest.mark.parametrize(
        "entries, typed", [(["26\n", None], ""), (["2", None], "2")], ids=["empty", "after-text"]
    )
    def test_its_button_whatever_the_entry_holds(self, page, terminal, entries, typed):
        page.waits_or_ended()
        if entries[0].endswith("\n"):
            page.type(entries[0])
            page.waits_or_ended()
        if typed:
            page.entry.send_keys(typed)
        page.end_input.click()
        expect_same(
            f"the button after {typed!r}", (page.shown(), page.exit_status()), terminal(entries)
        )


# How a run's end is said, by its exit status: words first, the number after.
ENDINGS = {
    0: "modinv has finished: its answer is above. (exit status 0)",
    1: "The input ended before a number was entered. (exit status 1)",
}


@pytest.mark.behaviour
class TestTheEndOfARun:
    @pytest.mark.parametrize(
        "entries, exit_status", [(WORKED_EXAMPLE_TYPED, 0), (["26\n", None], 1)], ids=["0", "1"]
    )
    def test_said_in_plain_words_and_the_focus_handed_over(self, page, entries, exit_status):
        page.waits_or_ended()
        assert (
            page.focused() == "entry"
        ), f"at the start the focus is on {page.focused()!r}, not the entry"
        page_screen(page, entries)
        assert (
            page.status.text == ENDINGS[exit_status]
        ), f"the end of a run with status {exit_status}: {page.status.text!r}"
        assert (
            page.focused() == "run-again"
        ), f"at the end the focus is on {page.focused()!r}, not Run again"
        enabled = page.browser.execute_script(
            "return Array.from(document.querySelectorAll('#entry-line input, #entry-line button'))"
            ".filter(control => !control.disabled).map(control => control.id);"
        )
        assert not enabled, f"the entry line still takes input at the end: {enabled}"

    def test_runs_again_without_reloading(self, page, terminal):
        # Pasted lines beyond what the run reads must not reach the next run.
        pasted = "7\n0\n3\n\n9\n"
        page.waits_or_ended()
        page.paste(pasted)
        first = (page.shown(), page.exit_status())
        page.browser.execute_script("window.notReloaded = true;")
        page.run_again.click()
        page.waits_or_ended()
        waiting, left = page.shown(), page.entry.get_attribute("value")
        assert (
            waiting.count("Enter the modulus") == 1 and waiting.endswith(": ") and not left
        ), f"the run again did not wait for its first entry: {waiting!r} {left!r}"
        second = page_screen(page, WORKED_EXAMPLE_TYPED)
        expect_same("the first run", first, terminal(["7\n", "0\n", "3\n", "\n", "9\n"]))
        expect_same("the run again", second, terminal(WORKED_EXAMPLE_TYPED))
        assert page.browser.execute_script(
            "return window.notReloaded === true;"
        ), "the page was loaded again"
        kept = page.browser.execute_script(
            "return Array.from(document.querySelectorAll('#earlier-runs pre'), e => e.textContent);"
        )
        assert kept == [first[0]], f"the run before, kept above: {kept}"

    def test_the_ended_entry_line_looks_out_of_use(self, page):
        look = (
            "const style = getComputedStyle(document.getElementById('entry'));"
            "return [style.opacity, style.borderTopStyle, style.backgroundColor, style.cursor];"
        )
        page.waits_or_ended()
        in_use = page.browser.execute_script(look)
        page_screen(page, ["26\n", None])
        ended = page.browser.execute_script(look)
        assert (
            float(ended[0]) < 0.7 and ended[1] != in_use[1]
        ), f"the ended entry line looks as in use: {ended}, in use {in_use}"


@pytest.mark.behaviour
class TestPastedLines:
    @pytest.mark.parametrize(
        "pasted", ["26\n-19\n", "26\r\n-19\r\n", "26\r-19\r"], ids=["LF", "CR-LF", "CR"]
    )
    def test_entered_one_after_another(self, page, terminal, pasted):
        page.waits_or_ended()
        page.paste(pasted)
        page.waits_or_ended()
        assert (
            page.entry.get_attribute("value") == ""
        ), f"the pasted lines {pasted!r} left text in the entry"
        page.paste("\nleft")
        assert (
            page.entry.get_attribute("value") == "left"
        ), "what followed the last pasted newline did not stay in the entry"
        # Each line shown after the prompt that reads it, as typed one by one.
        expect_same(
            f"the pasted lines {pasted!r}",
            (page.shown(), page.exit_status()),
            terminal(["26\n", "-19\n", "\n"]),
        )

    def test_after_what_was_typed(self, page, terminal):
        page.waits_or_ended()
        page.entry.send_keys("2")
        page.paste("6\n-1")
        assert (
            page.entry.get_attribute("value") == "-1"
        ), f"after the paste the entry holds {page.entry.get_attribute('value')!r}"
        entries = ["26\n", "-19\n", "\n"]
        page.type("9\n")
        page.waits_or_ended()
        page.type("\n")
        expect_same("typed, then pasted", (page.shown(), page.exit_status()), terminal(entries))


@pytest.mark.behaviour
def test_entries_in_pieces_and_longer_than_the_programs_buffer(page, terminal):
    """Each read of the dialogue waiting for the page: a number's digits and
    the rest of a bad entry's line still to come, lines longer than the
    program takes at once."""
    entries = ["x", "yz\n", "2", "6\n", "9" * 10000 + "\n", "a" * 10000 + "\n"]
    # A line of 4,095 characters and its newline fill the program's buffer.
    entries += ["8" * 4095 + "\n", "-19 ", "\n", "\n"]
    expect_same("entries in pieces", page_screen(page, entries), terminal(entries))


# Pairs beyond the worked example, each what a student might try: the
# limits, the longest remainder chain, no inverse for each reason, modulo 1,
# and checks whose quotient a double's division rounds wrong.
PAIRS_FOUND = [
    (26, -19),
    (26, 33),
    (1836311903, 1134903170),
    (2147483647, -2147483648),
    (2147483646, 2147483645),
    (2147483647, 2147483646),
    (26, 4),
    (26, 52),
    (26, 26),
    (26, -13),
    (35, -14),
    (1, 5),
    (1, -7),
    (1, 1),
]


def python_bezout(modulus, integer):
    """s and t with modulus × s + integer × t = gcd, as the extended
    Euclidean algorithm leaves them at its last remainder before 0."""
    (old_r, r), (old_s, s), (old_t, t) = (modulus, integer), (1, 0), (0, 1)
    while r:
        q = old_r // r
        old_r, r = r, old_r - q * r
        old_s, s = s, old_s - q * s
        old_t, t = t, old_t - q * t
    return old_r, old_s, old_t


def what_python_finds(modulus, integer):
    """What the page must say of a pair, each sentence whole, computed here
    with Python's own arithmetic: the reduction (None where there is none),
    the answer, the steps' heading, the sentence under the table, and the
    run's label: the dialogue leaves an integer from 1 to the modulus alone
    and reduces any other."""
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    divisor, s, t = python_bezout(modulus, reduced)
    found = modulus > 1 and reduced != 0 and divisor == 1
    said = {
        "reduction": None
        if reduced == integer
        else f"{integer} \u2261 {reduced} (mod {modulus}): {integer} and {reduced} leave the same"
        f" remainder on division by {modulus}, so "
        + ("they have the same inverse." if found else "neither has an inverse."),
        "heading": "How the inverse was found" if found else "Why there is no inverse",
    }
    if modulus == 1:
        said["answer"] = (
            f"Modulo 1 every number is 0, so there is nothing to invert: {integer} has no"
            " inverse modulo 1."
        )
        said["result"] = "Modulo 1 every number leaves remainder 0, never 1: there is no inverse."
    elif reduced == 0:
        said["answer"] = (
            f"{modulus} divides {integer}, so {integer} is 0 modulo {modulus}, and 0 {TIMES} any"
            f" number is 0, never 1: {integer} has no inverse modulo {modulus}."
        )
        said[
            "result"
        ] = f"The integer is 0 modulo {modulus}, and 0 times any number is 0: there is no inverse."
    elif not found:
        said["answer"] = (
            f"{divisor} divides both {modulus} and {reduced}, so every multiple of {reduced}"
            f" leaves a remainder that {divisor} divides, never 1: {reduced} has no inverse"
            f" modulo {modulus}."
        )
        said["result"] = (
            f"The last remainder before 0 is {divisor}, the greatest common divisor of"
            f" {modulus} and {reduced}. It is above 1, so {reduced} times any number leaves a"
            f" remainder that {divisor} divides, never 1: there is no inverse."
        )
    else:
        inverse = pow(reduced, -1, modulus)
        product = reduced * inverse
        said["answer"] = (
            f"The inverse of {reduced} modulo {modulus} is {inverse}: {reduced} {TIMES} {inverse}"
            f" = {product} = {product // modulus} {TIMES} {modulus} + 1."
        )

        said["result"] = (
            f"The last remainder before 0 is 1: {modulus} and {reduced} have no common divisor"
            f" but 1. Its row says {modulus} {TIMES} {written(s)} + {reduced} {TIMES}"
            f" {written(t)} = 1, so {reduced} {TIMES} {written(t)} leaves remainder 1 on"
            f" division by {modulus}. "
            + (
                f"Adding {modulus} to {t} gives the inverse from 1 to {modulus - 1}: {inverse}."
                if t < 0
                else f"The inverse is {inverse}."
            )
        )
    answered = f"inverse {pow(reduced, -1, modulus)}" if found else "no inverse"
    said["label"] = f"{modulus} and {integer}, {answered}"
    return said


def formula_value(formula):
    """The value of a line of the back-substitution, in Python's integers."""
    expression = formula.replace(MINUS, "-").replace(TIMES, "*")
    assert re.fullmatch(r"[0-9 ()*+-]+", expression), f"not a formula of numbers: {formula!r}"
    return eval(expression)  # digits, operators and parentheses alone, as just checked


def expect_back_substitution(what, modulus, integer, lines, end):
    """The back-substitution of a pair with an inverse: every line equals 1,
    the first is the last division, each next one a remainder replaced by
    its division, the last is modulus × s + integer × t with Python's s and
    t, and the sentence after brings t to the inverse."""
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    divisor, s, t = python_bezout(modulus, reduced)
    assert lines, f"{what}: no back-substitution shown"
    for number, line in enumerate(lines):
        value = formula_value(re.sub(r"^1? ?= ", "", line))
        assert value == 1 and (number == 0) == line.startswith(
            "1 = "
        ), f"{what}: line {number} {line!r} is {value}, not 1"

    def inner(number):
        return f"({MINUS}{-number})" if number < 0 else f"{number}"

    final = f"= {modulus} {TIMES} {inner(s)} + {reduced} {TIMES} {inner(t)}"
    assert lines[-1] == (
        final if len(lines) > 1 else "1 " + final
    ), f"{what}: the last line {lines[-1]!r}, not {final!r}"
    inverse = pow(reduced, -1, modulus)

    def plain(number):
        return f"{MINUS}{-number}" if number < 0 else f"{number}"

    brought = f"{plain(t)} + {modulus} = {inverse}" if t < 1 else f"{inverse}"
    said = (
        f"So {reduced} {TIMES} {inner(t)} leaves remainder 1 on division by {modulus}, and the"
        f" inverse from 1 to {modulus - 1} is {brought}. The table's last row before 0 has the"
        f" same s = {plain(s)} and t = {plain(t)}."
    )
    assert end == said, f"{what}: after the back-substitution {end!r}, not {said!r}"


def expect_findings(what, page, modulus, integer):
    """What the live run found and its steps' words, each sentence whole."""
    wanted = what_python_finds(modulus, integer)
    found = page.findings()
    assert found is not None, f"{what}: nothing is stated beside the screen"
    said = dict(zip(("reduction", "answer", "link"), found))
    said.update(
        page.browser.execute_script(
            "return {heading: document.getElementById('steps-heading').textContent,"
            " result: document.getElementById('steps-result').textContent};"
        )
    )
    for name in ("reduction", "answer", "heading", "result"):
        assert (
            said[name] == wanted[name]
        ), f"{what}: the {name} {said[name]!r}, not {wanted[name]!r}"
    assert (
        said["link"] == f"#modulus={modulus}&integer={integer}"
    ), f"{what}: the link is {said['link']!r}"


@pytest.mark.behaviour
class TestWhatTheRunFound:
    @pytest.mark.parametrize("modulus, integer", PAIRS_FOUND, ids=lambda number: str(number))
    def test_stated_whole_for_a_link_to_a_pair(self, page, terminal, modulus, integer):
        """Opened on a link to a pair, the page runs it as typed and waits at
        "Press Enter..."; beside the screen it states the reduction, the
        answer with its check or why there is none, and the steps' heading
        and their sentence, each whole, as Python finds them, and links to
        the pair; a pair with an inverse has its back-substitution; its
        steps hold."""
        what = f"{modulus} and {integer}"
        page = page.opened_on(page.browser.current_url.split("#")[0], modulus, integer)
        assert page.waits_or_ended(), f"{what}: the run ended without its pause"
        expect_findings(what, page, modulus, integer)
        lines, end = page.back_substitution()
        if what_python_finds(modulus, integer)["heading"].startswith("How"):
            expect_back_substitution(what, modulus, integer, lines, end)
        else:
            assert not lines and end is None, f"{what}: a back-substitution {lines}, {end}"
        page.type("\n")
        expect_same(
            f"the link to {what}",
            (page.shown(), page.exit_status()),
            terminal([f"{modulus}\n", f"{integer}\n", "\n"]),
        )
        expect_steps_as_the_result(what, page.shown(), page.steps())

    def test_the_back_substitution_written_out_as_taught(self, page):
        """The hand method for the worked example, line by line, as a student
        is taught it."""
        page = page.opened_on(page.browser.current_url.split("#")[0], 26, -19)
        page.waits_or_ended()
        lines, end = page.back_substitution()
        assert lines == [
            f"1 = 5 {MINUS} 2 {TIMES} 2",
            f"= 5 {MINUS} 2 {TIMES} (7 {MINUS} 1 {TIMES} 5)",
            f"= 3 {TIMES} 5 {MINUS} 2 {TIMES} 7",
            f"= 3 {TIMES} (26 {MINUS} 3 {TIMES} 7) {MINUS} 2 {TIMES} 7",
            f"= 3 {TIMES} 26 {MINUS} 11 {TIMES} 7",
            f"= 26 {TIMES} 3 + 7 {TIMES} ({MINUS}11)",
        ], f"the back-substitution of 26 and -19: {lines}"
        assert f"{MINUS}11 + 26 = 15" in end, f"the inverse from the back-substitution: {end!r}"


KEPT_RUNS = (
    "return Array.from(document.querySelectorAll('#earlier-runs article'), run => {"
    " const said = run.querySelectorAll('.findings p');"
    " return {label: run.querySelector('h3').textContent,"
    "  screen: run.querySelector('pre').textContent,"
    "  ending: run.querySelector('.status').textContent,"
    "  errors: run.querySelectorAll('pre .error').length,"
    "  reduction: said.length && !said[0].hidden ? said[0].textContent : null,"
    "  answer: said.length ? said[1].textContent : null,"
    "  heading: said.length ? run.querySelector('.steps h4').textContent : null,"
    "  rows: run.querySelectorAll('tbody tr').length,"
    "  lines: Array.from(run.querySelectorAll('.back-substitution li'), line => line.textContent),"
    "  end: (run.querySelector('.back-substitution + p') || {}).textContent,"
    "  references: Array.from(run.querySelectorAll("
    "   '[id], [aria-labelledby], [aria-describedby], [aria-controls], [for]'),"
    "   element => element.outerHTML.slice(0, 80))};"
    "});"
)


def kept_runs(page):
    return page.browser.execute_script(KEPT_RUNS)


def python_rows(modulus, integer):
    """How many rows the steps of a pair have: the two it starts from and one
    for each division, down to the remainder 0."""
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    rows, (a, b) = 2, (modulus, reduced)
    while b:
        a, b, rows = b, a % b, rows + 1
    return rows


def expect_kept_whole(what, run, number, pair, screen, ending):
    """An earlier run, whole: its label, its screen, its end, what it found
    and its steps, each as Python finds them, and no reference to the live
    run's parts, nor an id of its own."""
    wanted = what_python_finds(*pair) if pair else None
    label = f"Run {number}: " + (wanted["label"] if pair else "no pair entered")
    assert run["label"] == label, f"{what}: labelled {run['label']!r}, not {label!r}"
    assert (
        run["screen"] == screen and run["ending"] == ending
    ), f"{what}: kept {run['screen'][-120:]!r} and {run['ending']!r}"
    assert not run["references"], f"{what}: ids and references kept: {run['references']}"
    if not pair:
        assert (
            run["answer"] is None and not run["rows"]
        ), f"{what}: findings kept for a run without a pair: {run}"
        return
    for name in ("reduction", "answer", "heading"):
        assert run[name] == wanted[name], f"{what}: the {name} {run[name]!r}, not {wanted[name]!r}"
    assert run["rows"] == python_rows(*pair), f"{what}: {run['rows']} rows of steps"
    if wanted["heading"].startswith("How"):
        expect_back_substitution(what, *pair, run["lines"], run["end"])


def click_example(page, number):
    page.browser.execute_script(
        "document.querySelectorAll('#examples button')[arguments[0]].click();", number
    )


@pytest.mark.behaviour
class TestTheExamplesAndTheHistory:
    def test_each_example_a_run_of_its_own_and_every_run_kept_whole(self, page, terminal):
        """Each example starts a run of its own, of its own pair, which the
        form then holds; every run stays in the history whole, its screen,
        what it found, its steps and its end, after the runs that follow it;
        a run that ended early has none beside it."""
        from selenium.webdriver.common.keys import Keys

        page_screen(page, WORKED_EXAMPLE_TYPED)
        # The natural extra Enter after the end: it starts the next run.
        page.run_again.send_keys(Keys.ENTER)
        page.waits_or_ended()
        page_screen(page, ["26\n", "13\n", "\n"])
        runs = [((26, -19), WORKED_EXAMPLE_TYPED), ((26, 13), ["26\n", "13\n", "\n"])]
        examples = page.browser.execute_script(
            "return Array.from(document.querySelectorAll('#examples button'),"
            " b => [Number(b.dataset.modulus), Number(b.dataset.integer), b.textContent]);"
        )
        assert any(
            "long chain" in name for _, _, name in examples
        ), f"no long chain among the examples: {examples}"
        for number, (modulus, integer, name) in enumerate(examples):
            page.mark_screen()
            click_example(page, number)
            page.started_afresh()
            expect_findings(f"the example {name!r}", page, modulus, integer)
            form = page.browser.execute_script(
                "return ['form-modulus', 'form-integer']"
                ".map(id => document.getElementById(id).value);"
            )
            assert form == [
                str(modulus),
                str(integer),
            ], f"the example {name!r}: the form holds {form}"
            expect_steps_as_the_result(name, page.shown(), page.steps())
            page.type("\n")
            page.exit_status()
            runs.append(((modulus, integer), [f"{modulus}\n", f"{integer}\n", "\n"]))
        page.run_again.click()
        page.waits_or_ended()
        page_screen(page, ["26\n", None])
        kept = kept_runs(page)
        assert len(kept) == len(runs), f"{len(kept)} runs kept of {len(runs)}"
        for number, (run, (pair, entries)) in enumerate(zip(kept, runs), 1):
            screen, _ = terminal(entries)
            ending = "modinv has finished: its answer is above. (exit status 0)"
            expect_kept_whole(f"run {number}", run, number, pair, screen, ending)
        live = page.browser.execute_script(
            "return [document.getElementById('findings').hidden,"
            " document.getElementById('steps').hidden,"
            " document.getElementById('screen').getAttribute('aria-busy')];"
        )
        assert live == [
            True,
            True,
            "false",
        ], f"beside a run that ended early: hidden, hidden, busy = {live}"

    def test_labelled_announced_answered_after_the_end_and_cleared(self, page, engine):
        """Every earlier run labelled; the answer said once through a polite
        live region; keys typed after the end answered, Enter starting the
        next run; axe-core finding nothing after runs of links and examples;
        the history cleared by its control."""
        from selenium.webdriver.common.keys import Keys

        page_screen(page, WORKED_EXAMPLE_TYPED)
        announced = page.browser.execute_script(
            "const said = document.getElementById('announcer');"
            "return [said.textContent, said.getAttribute('aria-live')];"
        )
        answer = what_python_finds(26, -19)["answer"]
        assert announced == [
            f"Run 1: 26 and -19, inverse 15. {answer}",
            "polite",
        ], f"announced at the end: {announced}"
        page.browser.execute_script("document.activeElement.blur();")
        engine.press(page.browser, "x")
        hint = page.browser.execute_script(
            "const hint = document.getElementById('after-end');"
            "return hint.hidden ? null : [hint.textContent, hint.getAttribute('aria-live')];"
        )
        assert (
            hint and "Enter" in hint[0] and hint[1] == "polite"
        ), f"a key typed after the end is answered with {hint}"
        page.mark_screen()
        engine.press(page.browser, Keys.ENTER)
        page.started_afresh()
        page.type("26\n")
        page.shows("OK, the modulus entered was: 26.")
        page.mark_screen()
        page.browser.execute_script("location.hash = '#modulus=1836311903&integer=1134903170';")
        page.started_afresh()
        page.type("\n")
        page.exit_status()
        page.mark_screen()
        click_example(page, 1)
        page.started_afresh()
        page.type("\n")
        page.exit_status()
        labels = [run["label"] for run in kept_runs(page)]
        assert labels == [
            "Run 1: 26 and -19, inverse 15",
            "Run 2: no pair entered",
            f"Run 3: {what_python_finds(1836311903, 1134903170)['label']}",
        ], f"the earlier runs are labelled {labels}"
        visible = page.browser.execute_script(
            "return Array.from(document.querySelectorAll('#earlier-runs h3'),"
            " label => label.getBoundingClientRect().height > 0);"
        )
        assert visible == [True] * 3, f"labels shown: {visible}"
        violations = accessibility_violations(page)
        assert not violations, f"axe-core after several runs: {violations}"
        page.browser.execute_script("document.getElementById('clear-history').click();")
        left = page.browser.execute_script(
            "return [document.getElementById('earlier-runs').hidden,"
            " document.querySelectorAll('#earlier-runs article').length];"
        )
        assert left == [True, 0], f"after clearing, the history: {left}"


def fill_form(page, modulus, integer, enter_in="form-integer"):
    """The pair typed into the form's fields, and Enter in one of them."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    for field, value in (("form-modulus", modulus), ("form-integer", integer)):
        page.browser.execute_script("document.getElementById(arguments[0]).value = '';", field)
        page.browser.find_element(By.ID, field).send_keys(str(value))
    page.mark_screen()
    page.browser.find_element(By.ID, enter_in).send_keys(Keys.ENTER)
    return page.started_afresh()


def marks(page):
    """Each field's mark: its aria-invalid and its refusal's text, if shown."""
    return page.browser.execute_script(
        "return ['modulus', 'integer'].map(name => {"
        " const field = document.getElementById(`form-${name}`);"
        " const refusal = document.getElementById(`form-${name}-refusal`);"
        " return [field.getAttribute('aria-invalid'), refusal.hidden ? null : refusal.textContent];"
        "});"
    )


NOT_NATURAL = "Natural numbers are positive Integers (i.e. not including zero)."
NOT_WHOLE = MESSAGES["bad_entry"].text
NOT_NONZERO = "Now the Integer entered can be negative, but it must be non-zero."
# Values that the dialogue refuses, each with the field it marks and its words.
REFUSED = [
    ("0", "5", 0, NOT_NATURAL),
    ("-5", "5", 0, "Enter the modulus (a Natural number):"),
    ("abc", "5", 0, NOT_WHOLE),
    ("99999999999", "5", 0, NOT_WHOLE),
    ("26", "0", 1, NOT_NONZERO),
    ("26", "three", 1, NOT_WHOLE),
]
REFUSED_MODULI = [row for row in REFUSED if row[2] == 0]


def refused_id(value):
    return value if isinstance(value, str) else None


def expect_refused(what, page, terminal, modulus, integer, field, words):
    """A refused value: its field marked with the dialogue's words, the
    other not, the rest not entered, and the run waiting at the prompt, where
    typing goes on as on the terminal."""
    assert page.waits_or_ended(), f"{what}: the run ended"
    wanted = [[None, None], [None, None]]
    wanted[field] = ["true", f"Not taken: {words}"]
    assert marks(page) == wanted, f"{what}: the fields are marked {marks(page)}, not {wanted}"
    typed = ["7\n", "3\n", "\n"] if field == 0 else ["3\n", "\n"]
    page_screen(page, typed)
    entries = [f"{modulus}\n", f"{integer}\n"][: field + 1] + typed
    expect_same(what, (page.shown(), page.exit_status()), terminal(entries))


def form_values(page):
    return page.browser.execute_script(
        "return ['form-modulus', 'form-integer'].map(id => document.getElementById(id).value);"
    )


@pytest.mark.behaviour
class TestTheForm:
    @pytest.mark.parametrize(
        "modulus, integer, enter_in",
        [(26, -19, "form-integer"), (26, 13, "form-modulus")],
        ids=["enter-in-the-integer", "enter-in-the-modulus"],
    )
    def test_runs_the_pair_as_typed(self, page, terminal, modulus, integer, enter_in):
        """The form's two fields, Enter in either, start a fresh run of the
        pair as typed, the screen the terminal's; the run with nothing typed
        that it replaces is not kept."""
        page.waits_or_ended()
        fill_form(page, modulus, integer, enter_in)
        assert not kept_runs(page), f"the run with nothing typed kept: {kept_runs(page)}"
        expect_findings(f"the form's {modulus} and {integer}", page, modulus, integer)
        page.type("\n")
        expect_same(
            f"the form's {modulus} and {integer}",
            (page.shown(), page.exit_status()),
            terminal([f"{modulus}\n", f"{integer}\n", "\n"]),
        )

    @pytest.mark.parametrize("modulus, integer, field, words", REFUSED, ids=refused_id)
    def test_a_refused_value_marked_on_its_field(
        self, page, terminal, modulus, integer, field, words
    ):
        page.waits_or_ended()
        fill_form(page, modulus, integer)
        expect_refused(
            f"the form's {modulus} and {integer}", page, terminal, modulus, integer, field, words
        )

    def test_follows_a_run_typed_on_the_console(self, page):
        page.waits_or_ended()
        fill_form(page, 26, -19)
        page.type("\n")
        page.exit_status()
        page.run_again.click()
        for entry in ("7\n", "3\n"):
            page.waits_or_ended()
            page.type(entry)
        page.waits_or_ended()
        form = form_values(page)
        assert form == ["7", "3"], f"after 7 and 3 typed, the form holds {form}"


@pytest.mark.behaviour
class TestLinks:
    def test_a_plus_typed_as_a_plus(self, page, terminal):
        page = page.opened_on(page.browser.current_url.split("#")[0], 26, "+19")
        page.waits_or_ended()
        page.type("\n")
        expect_same(
            "the link's +19", (page.shown(), page.exit_status()), terminal(["26\n", "+19\n", "\n"])
        )

    @pytest.mark.parametrize("modulus, integer, field, words", REFUSED_MODULI, ids=refused_id)
    def test_a_refused_value_marked_on_its_field(
        self, page, terminal, modulus, integer, field, words
    ):
        page = page.opened_on(page.browser.current_url.split("#")[0], modulus, integer)
        expect_refused(
            f"the link's {modulus} and {integer}", page, terminal, modulus, integer, field, words
        )

    def test_the_runs_link_is_its_address_and_followed_again_kept_once(self, page, terminal):
        """The run's link is the page's address, and followed again starts a
        run of its own, with no copy of the same run kept; followed at the
        pause of a run typed on the console, the typed run is kept once."""
        page = page.opened_on(page.browser.current_url.split("#")[0], 26, -19)
        page.waits_or_ended()
        link = page.browser.execute_script(
            "const link = document.getElementById('run-link');"
            "return [link.textContent, link.href, location.href];"
        )
        assert link[0] == link[1] == link[2], f"the run's link: {link}"
        page.mark_screen()
        page.browser.execute_script("document.getElementById('run-link').click();")
        page.started_afresh()
        page.type("\n")
        expect_same(
            "the run's link followed again",
            (page.shown(), page.exit_status()),
            terminal(WORKED_EXAMPLE_TYPED),
        )
        assert not kept_runs(page), f"the same run kept twice: {kept_runs(page)}"
        # Typed on the console, and the run's link followed at the pause.
        page.run_again.click()
        for entry in ("26\n", "-19\n"):
            page.waits_or_ended()
            page.type(entry)
        page.waits_or_ended()
        page.mark_screen()
        page.browser.execute_script("document.getElementById('run-link').click();")
        page.started_afresh()
        page.type("\n")
        page.exit_status()
        assert len(kept_runs(page)) == 1, f"the typed run and its link's: {kept_runs(page)}"

    def test_an_example_clicked_at_a_prompt_stops_the_run(self, page):
        """Stopped as the page's own act: kept as it was, with no error line."""
        page.waits_or_ended()
        page.type("26\n")
        page.shows("OK, the modulus entered was: 26.")
        page.waits_or_ended()
        before = page.shown()
        page.mark_screen()
        click_example(page, 1)
        page.started_afresh()
        expect_findings("the example after a stopped run", page, 26, 13)
        kept = kept_runs(page)
        assert len(kept) == 1, f"{len(kept)} runs kept, not 1"
        expect_kept_whole(
            "the run stopped", kept[-1], 1, None, before, "Stopped to start 26 and 13."
        )
        assert not kept[-1]["errors"], "the run stopped by the page shows an error"


@contextlib.contextmanager
def long_chain_in_a_window(page, width, height):
    """The page opened anew on the longest chain of 32 bits, in a window of
    that size, which is the tests' usual one again afterwards."""
    url = page.browser.current_url.split("#")[0]
    try:
        page.browser.set_window_size(width, height)
        opened = page.opened_on(url, 1836311903, 1134903170)
        opened.waits_or_ended()
        yield opened
    finally:
        page.browser.set_window_size(1280, 1024)


@pytest.mark.behaviour
class TestLayout:
    @pytest.mark.parametrize("width", [1280, 1920])
    def test_a_desktop_window_cuts_off_no_step(self, page, width):
        """Every cell of the long chain's steps, the Division column's among
        them, lies within the frame of its table and the window: nothing is
        cut off, and nothing needs a scroll bar."""
        with long_chain_in_a_window(page, width, 1000) as page:
            reached, outside, scrolls = page.browser.execute_script(
                "document.getElementById('steps-details').open = true;"
                "const width = document.documentElement.clientWidth;"
                "const frame = document.querySelector('#steps .table-frame');"
                "const edge = Math.min(width, frame.getBoundingClientRect().right) + 0.5;"
                "return [width, Array.from(document.querySelectorAll('#steps td, #steps th'),"
                " cell => cell.getBoundingClientRect()).filter(box => box.width > 0 &&"
                "  (box.left < 0 || box.right > edge)).length,"
                " frame.scrollWidth > frame.clientWidth];"
            )
            assert (
                reached >= width - 40 and not outside and not scrolls
            ), f"at {width} pixels ({reached}): {outside} cells cut off, scrolls: {scrolls}"

    @pytest.mark.parametrize("width", [360, 180])
    def test_a_phone_keeps_every_step_in_the_window(self, page, engine, width):
        """On a window 360 pixels wide, and at 180 (200 % zoom there), every
        cell of the long chain's steps lies within the window, the run's own
        and its copy among the earlier runs once it has ended, and a step of
        its back-substitution that wraps goes on indented. WebKitGTK's
        MiniBrowser keeps its window wider than its toolbar (447 pixels under
        Xvfb): there the page must still be in its phone layout (under 40rem)."""
        with long_chain_in_a_window(page, width, 800) as page:
            # Where a step of the back-substitution wraps, its lines after the
            # first begin to the right of its first, so that every step is
            # seen to begin where the eye finds it.
            reached, wrapped, flush = page.browser.execute_script(
                "document.getElementById('steps-details').open = true;"
                "const steps = Array.from(document.querySelectorAll('#steps-back-substitution li'),"
                " step => { const range = document.createRange(); range.selectNodeContents(step);"
                "  const lines = [...new Set(Array.from(range.getClientRects(),"
                "   box => Math.round(box.top)))].length;"
                "  const boxes = Array.from(range.getClientRects());"
                "  return [lines, boxes.filter(box => Math.round(box.top) >"
                "   Math.round(boxes[0].top) && box.left <= boxes[0].left + 1).length]; })"
                " .filter(([lines]) => lines > 1);"
                "return [document.documentElement.clientWidth, steps.length,"
                " steps.filter(([, flush]) => flush).length];"
            )
            assert (
                reached > 400 or wrapped
            ), f"at {reached} pixels, no step of the back-substitution wraps"
            assert (
                not flush
            ), f"at {width} pixels, {flush} of {wrapped} wrapped steps go on at the margin"
            for run in ("the run", "its copy"):
                if run == "its copy":
                    page.type("\n")
                    page.waits_or_ended()
                    page.run_again.click()
                    page.waits_or_ended()
                reached, cells_outside = page.browser.execute_script(
                    "document.getElementById('steps-details').open = true;"
                    "const width = document.documentElement.clientWidth;"
                    "return [width, Array.from(document.querySelectorAll("
                    "  '#steps td, #steps th, #findings p, #earlier-runs td, #earlier-runs th,"
                    "   #earlier-runs p'),"
                    " cell => cell.getBoundingClientRect()).filter(box => box.width > 0 &&"
                    "  (box.left < 0 || box.right > width + 0.5)).length];"
                )
                assert (
                    reached <= (width if engine is not WebKit else 640) and not cells_outside
                ), f"{run}, at {width} pixels ({reached}): {cells_outside} cells outside"

    @pytest.mark.parametrize("width", [1280, 360])
    def test_the_entry_line_stays_in_the_window(self, page, width):
        """After the long chain's run has written its last, the entry and its
        two buttons, which a narrow window puts on a row of their own under
        it, all lie within the window."""
        with long_chain_in_a_window(page, width, 800) as page:
            outside = page.browser.execute_script(
                "return ['entry', 'send-line', 'end-input'].filter(id => {"
                " const box = document.getElementById(id).getBoundingClientRect();"
                " return box.top < 0 || box.bottom > window.innerHeight; });"
            )
            assert not outside, f"at {width} pixels, outside the window: {outside}"


@pytest.mark.behaviour
class TestTheStart:
    def test_without_uint8array_from_base64(self, page, engine, terminal):
        """In a browser older than Uint8Array.fromBase64 (Chromium 140,
        Firefox 133, Safari 18.2), the page decodes its module with atob
        instead: the worked example as on the terminal."""
        script = engine.before_each_page(page.browser, "delete Uint8Array.fromBase64;")
        if script is None:
            pytest.skip(f"{engine.name}'s driver runs no script before the page's own")
        try:
            page = Page(page.browser, page.browser.current_url)
            missing = page.browser.execute_script("return typeof Uint8Array.fromBase64;")
            assert missing == "undefined", f"Uint8Array.fromBase64 is still there: {missing}"
            assert page.waits_or_ended(), f"the page did not start: {page.status.text}"
            expect_same(
                "the worked example without Uint8Array.fromBase64",
                page_screen(page, WORKED_EXAMPLE_TYPED),
                terminal(WORKED_EXAMPLE_TYPED),
            )
        finally:
            engine.stop_before_each_page(page.browser, script)

    def test_the_heading_names_its_version(self, page):
        heading, title = page.browser.execute_script(
            "return [document.querySelector('h1').textContent, document.title];"
        )
        assert heading == title and re.fullmatch(
            r"modinv \d+\.\d+\.\d+", heading
        ), f"the heading {heading!r}, the title {title!r}"


def accessibility_violations(page):
    """What axe-core finds wrong on the page as it is now: each rule broken,
    with the elements that break it."""
    if not page.browser.execute_script("return typeof axe !== 'undefined';"):
        page.browser.execute_script(AXE.read_text())
    return page.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document).then("
        " results => done(results.violations.map("
        "  v => [v.id, v.impact, v.nodes.map(n => n.target.join(' '))])),"
        " error => done([['error', `${error}`]]));"
    )


@pytest.mark.behaviour
class TestAccessibilityAndPrivacy:
    def test_axe_finds_nothing_in_every_state(self, page):
        """axe-core finds nothing at the start, waiting at a prompt, with the
        steps shown, after the end of the input, and with runs kept above."""
        states = []
        page.waits_or_ended()
        states.append(("waiting for the modulus", accessibility_violations(page)))
        page.type("26\n")
        page.waits_or_ended()
        page.type("-19\n")
        page.waits_or_ended()
        page.browser.execute_script("document.getElementById('steps-details').open = true;")
        states.append(("with the steps shown, at the pause", accessibility_violations(page)))
        page.type("\n")
        page.exit_status()
        states.append(("after a result", accessibility_violations(page)))
        page.run_again.click()
        page.waits_or_ended()
        page.type(None)
        page.exit_status()
        states.append(
            ("after the end of the input, a run kept above", accessibility_violations(page))
        )
        found = [(state, violations) for state, violations in states if violations]
        assert not found, f"axe-core: {found}"

    def test_keeps_nothing(self, page):
        page_screen(page, WORKED_EXAMPLE_TYPED)
        kept = page.browser.execute_script(
            "return [document.cookie, localStorage.length, sessionStorage.length];"
        )
        assert kept == ["", 0, 0], f"cookies and storage: {kept}"
