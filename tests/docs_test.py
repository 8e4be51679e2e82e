"""Checks what a document shows of the program against the program itself, so
that no document can drift from it:

- every session it shows is run, with the user's typing taken from after each
  prompt, and the screen, the typing echoed, must be the one shown;
- every command it shows with its output (a pipeline through modinv) is run
  in a shell with the program first on PATH, and must print what is shown;
- every text that it quotes from the program must be one that the program
  writes, on one of a set of runs that between them write every message.

KIND says how to read FILE:
    markdown  a Markdown file: ```console blocks, each a "$ " line and then the
              screen; double quotes in the prose quote the program; every
              `man -l PAGE` it shows must render a page with its version
              filled in, after the build (build/ is the build of PROGRAM);
              and, for the README, every package that
              packaging/make-packages.sh makes must be named
    manual    a manual page: the EXAMPLES' .EX blocks, as the blocks above; the
              other .EX blocks and the quoted arguments of macros quote the
              program. The page is also rendered by man at many widths: no
              word may be hyphenated or broken at a hyphen, and from 60 to 120
              columns every quoted argument must show single blanks between
              its words, as the program writes them.
    text      a plain-text README: the block indented by two spaces after the
              line that introduces a session is one; double quotes quote the
              program

Usage: docs_test.py KIND FILE PROGRAM
"""

import os
import re
import shutil
import subprocess
import sys

PROMPTS = ("Enter the modulus (a Natural number): ", "Enter the number: ", "Press Enter...")
TIME_LIMIT = 30  # seconds a run may take
SESSION_INTRODUCTION = "A session, with the user's typing after each prompt:"
MAN_WIDTHS = (40, 50, 60, 72, 80, 100, 132, 200)
EVENLY_SPACED_WIDTHS = range(60, 121)
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(program, stdin=b"", stdout=subprocess.PIPE, **options):
    return subprocess.run([program], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          timeout=TIME_LIMIT, check=False, **options)


def screen_of(program, typed):
    """What a terminal shows when the user types each of `typed` at a prompt:
    the program's output with each answer, and its Enter, echoed after its prompt."""
    screen = run(program, "".join(line + "\n" for line in typed).encode()).stdout.decode()
    at = 0
    for answer in typed:
        found = sorted((screen.find(prompt, at), prompt) for prompt in PROMPTS
                       if screen.find(prompt, at) >= 0)
        if not found:
            break
        where, prompt = found[0]
        at = where + len(prompt)
        screen = screen[:at] + answer + "\n" + screen[at:]
        at += len(answer) + 1
    return screen


def typed_in(screen_lines):
    """The user's typing: whatever follows a prompt on its line."""
    typed = []
    for line in screen_lines:
        for prompt in PROMPTS:
            if line.startswith(prompt):
                typed.append(line[len(prompt):])
    return typed


class Checker:
    def __init__(self, program):
        self.program = program
        self.failures = 0
        self.checked = 0

    def fail(self, what, expected, actual):
        self.failures += 1
        print(f"FAILED: {what}")
        expected_lines, actual_lines = expected.splitlines(), actual.splitlines()
        for number, (want, got) in enumerate(zip(expected_lines, actual_lines), start=1):
            if want != got:
                print(f"  first difference at line {number}:\n"
                      f"    shown  {want!r}\n    actual {got!r}")
                return
        print(f"  shown {len(expected_lines)} lines, actual {len(actual_lines)};"
              f" ends: shown {expected[-60:]!r}, actual {actual[-60:]!r}")

    def compare(self, what, shown, actual):
        self.checked += 1
        if shown == actual:
            print(f"ok: {what}")
        else:
            self.fail(what, shown, actual)

    def example(self, where, lines, exact=True):
        """A shown session or command: its first line is "$ COMMAND", or it is a
        session with no command line; the rest is what the screen shows."""
        command = lines[0][2:] if lines and lines[0].startswith("$ ") else "modinv"
        screen = lines[1:] if lines and lines[0].startswith("$ ") else lines
        shown = "".join(line + "\n" for line in screen)
        if command == "modinv":
            actual = screen_of(self.program, typed_in(screen))
        else:
            path = os.path.dirname(os.path.abspath(self.program)) + os.pathsep + os.environ["PATH"]
            actual = subprocess.run(["bash", "-c", "set -o pipefail; " + command],
                                    capture_output=True, timeout=TIME_LIMIT, check=False,
                                    env={**os.environ, "PATH": path}).stdout.decode()
        if not exact:
            shown, actual = shown.rstrip("\n"), actual.rstrip("\n")
        self.compare(f"{where}: $ {command}", shown, actual)

    def every_text_written(self):
        """Everything the program writes, on runs that between them write each
        of its lines, whitespace made single blanks."""
        inputs = [b"26\n-19\n\n", b"0\n-5\nx\n26\n0\n26\n\n", b"26\n52\n\n", b"1\n1\n\n", b"",
                  b"26\n"]
        runs = [run(self.program, stdin) for stdin in inputs]
        if os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                runs.append(run(self.program, b"26\n", stdout=full))
        directory = os.open(os.sep, os.O_RDONLY)
        try:
            runs.append(subprocess.run([self.program], stdin=directory, capture_output=True,
                                       timeout=TIME_LIMIT, check=False))
        finally:
            os.close(directory)
        written = b"".join((result.stdout or b"") + b"\n" + result.stderr for result in runs)
        return " ".join(written.decode("utf-8", "replace").split())

    def quotations(self, where, quoted):
        written = self.every_text_written()
        for text in quoted:
            text = " ".join(text.split())
            self.checked += 1
            if text in written:
                print(f"ok: {where} quotes {text!r}")
            else:
                self.failures += 1
                print(f"FAILED: {where} quotes {text!r}, which the program never writes")


def double_quoted(prose):
    return re.findall(r'"([^"]+)"', prose)


def check_markdown(checker, path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    prose = re.sub(r"```.*?```", "", text, flags=re.DOTALL)
    prose = re.sub(r"`[^`]*`", "", prose)
    for block in re.findall(r"^```console\n(.*?)^```$", text, flags=re.DOTALL | re.MULTILINE):
        checker.example(os.path.basename(path), block.split("\n")[:-1])
    checker.quotations(os.path.basename(path), double_quoted(prose))
    check_pages_shown(checker, path, text)
    if os.path.basename(path) == "README.md":
        check_packages_named(checker, path, text)
        check_machines_promised(checker, path, text)


def check_pages_shown(checker, path, text):
    """Every `man -l PAGE` shown renders a page whose footer has its version."""
    if shutil.which("man") is None:
        print("no man here: the pages shown are not rendered")
        return
    build = os.path.dirname(os.path.dirname(os.path.abspath(checker.program)))
    for page in re.findall(r"man\s+-l\s+([^\s`]+)", text):
        shown = page.replace("build/", build + os.sep, 1) if page.startswith("build/") else page
        rendered = render_page(os.path.join(SOURCE_DIR, shown), 80)
        checker.checked += 1
        if rendered.returncode == 0 and re.search(r"modinv \d+\.\d+\.\d+", rendered.stdout) \
                and "@" not in rendered.stdout:
            print(f"ok: {os.path.basename(path)} shows man -l {page}, a page with its version")
        else:
            checker.failures += 1
            print(f"FAILED: {os.path.basename(path)} shows man -l {page}, which renders"
                  f" {rendered.stdout[-200:]!r} {rendered.stderr!r}")


def check_packages_named(checker, path, text):
    """Every package that make-packages.sh makes is named, so that a user finds it."""
    listed = subprocess.run(["bash", os.path.join(SOURCE_DIR, "packaging", "make-packages.sh"),
                             "--list"], capture_output=True, text=True, timeout=TIME_LIMIT,
                            check=True).stdout.split()[2::3]
    for package in listed:
        checker.checked += 1
        if f"`{package}`" in text:
            print(f"ok: {os.path.basename(path)} names {package}")
        else:
            checker.failures += 1
            print(f"FAILED: {os.path.basename(path)} does not name {package}")


def check_machines_promised(checker, path, text):
    """Each archive's row promises what its machine's row of
    packaging/architectures.txt says: the kernel, the machine and the oldest
    processor, the very ones that the package check runs it on."""
    sys.path.insert(0, os.path.join(SOURCE_DIR, "packaging"))
    import release

    for row in release.machines():
        archive = f"`modinv-{release.version()}-linux-{row['machine']}.tar.gz`"
        promise = f"Linux {row['kernel']} or later on {row['words']}: {row['oldest']} or later"
        line = next((line for line in text.splitlines() if line.startswith(f"| {archive} |")), "")
        checker.checked += 1
        if f"| {promise} |" in line:
            print(f"ok: {os.path.basename(path)} promises {row['machine']} as its row says")
        else:
            checker.failures += 1
            print(f"FAILED: {os.path.basename(path)}'s row of {archive} should promise {promise!r}:"
                  f" {line!r}")


# The escapes that the page's examples and quotations use.
ROFF_ESCAPES = {r"\-": "-", r"\e": "\\", r"\(aq": "'", r"\fB": "", r"\fP": ""}


def unroff(line):
    return re.sub("|".join(re.escape(escape) for escape in ROFF_ESCAPES),
                  lambda match: ROFF_ESCAPES[match.group(0)], line)


def joined(lines):
    """Lines broken at a trailing backslash to fit the page, joined again."""
    whole = []
    for line in lines:
        if whole and whole[-1].endswith("\\"):
            whole[-1] = whole[-1][:-1] + line
        else:
            whole.append(line)
    return whole


def check_manual(checker, path):
    with open(path, encoding="utf-8") as file:
        source = file.read().split("\n")
    section, block, quoted, arguments = None, None, [], []
    for line in source:
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
        elif line == ".EX":
            block = []
        elif line == ".EE":
            if section == "EXAMPLES":
                checker.example(f"{os.path.basename(path)} EXAMPLES", joined(block))
            else:
                quoted += joined(block)
            block = None
        elif block is not None:
            block.append(unroff(line))
        elif line.startswith(".") and not line.startswith((".TH", '.\\"')):
            arguments += double_quoted(unroff(line))
    checker.quotations(os.path.basename(path), quoted + arguments)
    # The width that the page says its long example lines are broken for.
    fits = re.search(r"too long for a page of (\d+) columns", " ".join(source))
    if not fits:
        checker.failures += 1
        print(f"FAILED: {os.path.basename(path)} does not say the width it is broken for")
        return
    check_rendering(checker, path, arguments, int(fits.group(1)))


def render_page(path, width):
    return subprocess.run(["man", "--warnings", "-l", path], capture_output=True, text=True,
                          timeout=TIME_LIMIT, check=False,
                          env={**os.environ, "MANWIDTH": str(width), "LC_ALL": "C.UTF-8"})


def evenly_spaced(text):
    """A pattern that finds `text` with a single blank between its words, or a
    line break and the next line's indentation."""
    return re.compile(r"(?: |\n *)".join(re.escape(word) for word in text.split()))


def check_rendering(checker, path, arguments, fits_from):
    """Rendered at any width, no line may end in a hyphen after a word: that
    would be a word hyphenated, or a text broken at a hyphen of its own. And
    filled text is never stretched where it quotes the program. From the
    width that the page says its examples are broken for up to 120 columns,
    every line fits."""
    if shutil.which("man") is None:
        print("no man here: the rendering is not checked")
        return
    patterns = [(text, evenly_spaced(text)) for text in arguments]
    for width in sorted(set(MAN_WIDTHS) | set(EVENLY_SPACED_WIDTHS)):
        rendered = render_page(path, width)
        page = rendered.stdout.replace("\u2010", "-").replace("\u2212", "-")
        broken = [line.strip() for line in page.splitlines() if re.search(r"\S-$", line)]
        stretched = [text for text, pattern in patterns
                     if width in EVENLY_SPACED_WIDTHS and not pattern.search(page)]
        too_wide = [line.strip() for line in page.splitlines()
                    if fits_from <= width <= 120 and len(line) > width]
        checker.checked += 1
        if rendered.returncode or rendered.stderr or broken or stretched or too_wide or not page:
            checker.failures += 1
            print(f"FAILED: man at {width} columns: status {rendered.returncode},"
                  f" warnings {rendered.stderr!r}, lines broken at a hyphen: {broken},"
                  f" quotations not evenly spaced: {stretched}, lines wider: {too_wide}")
        else:
            print(f"ok: man at {width} columns, no warning, no word broken at a hyphen,"
                  " every quotation evenly spaced"
                  + (", every line within the width" if fits_from <= width <= 120 else ""))


def check_text(checker, path):
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    start = lines.index(SESSION_INTRODUCTION) + 2
    end = start
    while end < len(lines) and (lines[end].startswith("  ") or not lines[end]):
        end += 1
    # The block's end and the paragraph after it are told apart by the blank
    # lines between them, so the session's last blank lines are not compared.
    checker.example(os.path.basename(path), [line[2:] for line in lines[start:end]], exact=False)
    checker.quotations(os.path.basename(path), double_quoted("\n".join(lines)))


def main():
    kind, path, program = sys.argv[1:4]
    checker = Checker(program)
    {"markdown": check_markdown, "manual": check_manual, "text": check_text}[kind](checker, path)
    if checker.checked == 0:
        print(f"nothing was checked in {path}")
        return 1
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
