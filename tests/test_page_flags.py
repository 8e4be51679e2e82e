"""The web page's sources were compiled as docs/packaging.md says, at -Oz:
in the page build's compile_commands.json (--compile-commands), the last -O
option of every command, the one that the compiler takes."""

import json
import shlex

PROMISED = "-Oz"


def last_optimization(command):
    levels = [argument for argument in shlex.split(command) if argument.startswith("-O")]
    return levels[-1] if levels else None


def test_every_source_at_the_level_promised(compile_commands):
    commands = json.loads(compile_commands.read_text(encoding="utf-8"))
    assert commands, f"{compile_commands} names no compilation"
    wrong = [
        f"{entry['file']}: {last_optimization(entry['command'])}"
        for entry in commands
        if last_optimization(entry["command"]) != PROMISED
    ]
    assert not wrong, f"compiled at other than {PROMISED}: {wrong}"
