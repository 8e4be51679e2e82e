"""Checks that the web page's sources were compiled as docs/packaging.md
says, at -Oz: in the page build's compile_commands.json, the last -O option
of every command, the one that the compiler takes.

Usage: page_flags_test.py COMPILE_COMMANDS_JSON
"""

import json
import shlex
import sys

PROMISED = "-Oz"


def last_optimization(command):
    levels = [argument for argument in shlex.split(command) if argument.startswith("-O")]
    return levels[-1] if levels else None


def main(path):
    with open(path, encoding="utf-8") as file:
        commands = json.load(file)
    if not commands:
        print(f"{path} names no compilation")
        return 1
    wrong = [
        f"{entry['file']}: {last_optimization(entry['command'])}"
        for entry in commands
        if last_optimization(entry["command"]) != PROMISED
    ]
    for line in wrong:
        print(f"compiled at other than {PROMISED}: {line}")
    print(f"{len(commands) - len(wrong)} of {len(commands)} sources compiled at {PROMISED}")
    return 1 if wrong else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
