"""tests/messages.txt, where the C++ tests and the package check take the
program's messages from, held to what the program writes: the expected
output of the transcript cases, which `python3 -m modinv_testing.transcripts
--update` writes from the program. And once a message no longer holds the words that the
documents, comments and tests name it by, every file and line that still
has them."""

import pathlib
import re
import subprocess

from modinv_testing.transcripts import CASES, read_case
from modinv_testing.known_answers import KNOWN, MESSAGES, MESSAGES_FILE, reason_begins

SOURCE_DIR = pathlib.Path(__file__).resolve().parent.parent
# Where old words may stand: the file that lists them, the cases that
# --update writes, and the record of the past.
NOT_COPIES = {"tests/messages.txt", "docs/history.md"}
WHERE = f"tests/{MESSAGES_FILE.name}"


def written_lines():
    """Every line of standard output in the transcripts' cases."""
    lines = set()
    for case in CASES:
        output = read_case(case)["stdout"].decode("utf-8", errors="replace")
        lines |= set(output.replace("\r\n", "\n").split("\n"))
    return lines


def test_each_message_is_written_by_the_program():
    lines = written_lines()
    result = MESSAGES["result"].text
    begins, _, ends = result.partition("{}")
    values = {
        line[len(begins) : len(line) - len(ends)]
        for line in lines
        if line.startswith(begins) and line.endswith(ends)
    }
    wrong = []
    for message in MESSAGES.values():
        if message.name == "result":
            found = any(value.isdigit() for value in values)
        elif message.name == "no_inverse":
            found = message.text in values
        else:
            # A line of its own, or after a prompt that was not answered.
            found = any(line.endswith(message.text) for line in lines)
        if not found:
            wrong.append(f"{WHERE}:{message.line}: {message.name} {message.text!r}")
    assert not wrong, (
        "no line of the program's, in tests/transcripts/ (which modinv_testing.transcripts"
        " --update writes), is " + "; ".join(wrong)
    )


def test_every_reason_that_the_program_gives_is_named():
    """A reason for no inverse that the program writes, and no message
    names, is one that the known answers cannot expect."""
    reasons = [MESSAGES[case.answer].text for case in KNOWN if case.answer in MESSAGES]
    unnamed = sorted(line for line in written_lines() if line.startswith(reason_begins()))
    unnamed = [line for line in unnamed if line not in reasons]
    assert not unnamed, f"the program writes, and {WHERE} does not name: {unnamed}"


def source_files():
    """The files of the sources, by their paths under SOURCE_DIR: those that
    git tracks, or where there is no git, every file outside the builds."""
    listed = subprocess.run(
        ["git", "ls-files", "-z"], cwd=SOURCE_DIR, capture_output=True, text=True
    )
    if listed.returncode == 0 and listed.stdout:
        return sorted(filter(None, listed.stdout.split("\0")))
    skipped = {".git", "node_modules", "dist"}
    return sorted(
        str(path.relative_to(SOURCE_DIR))
        for path in SOURCE_DIR.rglob("*")
        if path.is_file()
        and not any(part in skipped or part.startswith("build") for part in path.parts)
    )


def places_of(words):
    """Every file and line where the words stand, a line break or several
    blanks between two of them included."""
    pattern = re.compile(r"\s+".join(map(re.escape, words.split())))
    places = []
    for name in source_files():
        if name in NOT_COPIES or name.startswith("tests/transcripts/"):
            continue
        try:
            text = (SOURCE_DIR / name).read_text()
        except (UnicodeDecodeError, FileNotFoundError, IsADirectoryError):
            continue
        for found in pattern.finditer(text):
            places.append(f"{name}:{text.count(chr(10), 0, found.start()) + 1}")
    return places


def test_words_that_name_a_message_are_in_it():
    stale = []
    for message in MESSAGES.values():
        assert message.words, f"{WHERE}:{message.line}: {message.name} has no words: line"
        for words, line in message.words:
            if words not in message.text:
                places = places_of(words) or ["no file"]
                stale.append(
                    f"{WHERE}:{line}: {message.name} no longer holds {words!r}, which stands"
                    f" in {', '.join(places)}"
                )
    assert not stale, "; ".join(stale)
