"""Checks what a document shows of the program against the program itself, so
that no document can drift from it:

- every session it shows is run, with the user's typing taken from after each
  prompt, and the screen, the typing echoed, must be the one shown;
- every command it shows with its output (a pipeline through modinv) is run
  in a shell with the program first on PATH, and must print what is shown;
- every text that it quotes from the program must be one that the program
  writes, on one of a set of runs that between them write every message;
- no number in it is written with a minus sign (U+2212), which a reader who
  copies it would give the program as text.

KIND says how to read FILE:
    markdown  a Markdown file, read as a newcomer reads it: its command blocks
              are run in order in a fresh copy of the sources, as pasted.
              ```sh blocks run there (the worked example typed as their
              input) and must end with status 0, but for three kinds, which
              are named and left: apt-get (root's, and the network's), the
              test command (which runs this very test) and make-packages.sh
              (CI makes every package with it). An install goes to a folder
              of the copy (DESTDIR), whose bin is then first on PATH.
              ```console blocks are a "$ " line and then the screen, or a
              screen alone, a session of PROGRAM; a session's command is
              found on that PATH. Double quotes in the prose quote the
              program; every `man -l PAGE` it shows must render a page with
              its version filled in, after the build (build/ is the build of
              PROGRAM)
    packages  the page that lists the packages (docs/packaging.md): every
              package that packaging/make-packages.sh makes must be named,
              its version written VERSION, and each archive's row must
              promise what its machine's row of the table of machines says
    manual    a manual page: the EXAMPLES' .EX blocks, as the blocks above; the
              other .EX blocks and the quoted arguments of macros quote the
              program. The page is also rendered by man at many widths: no
              word may be hyphenated or broken at a hyphen, and from 60 to 120
              columns every quoted argument must show single blanks between
              its words, as the program writes them. Rendered in the C locale
              it must read as in a UTF-8 one, but for the punctuation that
              the C locale writes in ASCII.
    text      a plain-text README: the block indented by two spaces after the
              line that introduces a session is one; double quotes quote the
              program

Usage: docs_test.py KIND FILE PROGRAM
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROMPTS = ("Enter the modulus (a Natural number): ", "Enter the number: ", "Press Enter...")
TIME_LIMIT = 30  # seconds a run may take
BUILD_TIME_LIMIT = 600  # seconds a command block may take, a configure and build among them
WORKED_EXAMPLE = b"26\n-19\n\n"
SESSION_INTRODUCTION = "A session, with the user's typing after each prompt:"
MAN_WIDTHS = (40, 50, 60, 72, 80, 100, 132, 200)
EVENLY_SPACED_WIDTHS = range(60, 121)
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(program, stdin=b"", stdout=subprocess.PIPE, **options):
    return subprocess.run(
        [program],
        input=stdin,
        stdout=stdout,
        stderr=subprocess.PIPE,
        timeout=TIME_LIMIT,
        check=False,
        **options,
    )


def screen_of(program, typed):
    """What a terminal shows when the user types each of `typed` at a prompt:
    the program's output with each answer, and its Enter, echoed after its prompt."""
    screen = run(program, "".join(line + "\n" for line in typed).encode()).stdout.decode()
    at = 0
    for answer in typed:
        found = sorted(
            (screen.find(prompt, at), prompt) for prompt in PROMPTS if screen.find(prompt, at) >= 0
        )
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
                typed.append(line[len(prompt) :])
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
                print(
                    f"  first difference at line {number}:\n"
                    f"    shown  {want!r}\n    actual {got!r}"
                )
                return
        print(
            f"  shown {len(expected_lines)} lines, actual {len(actual_lines)};"
            f" ends: shown {expected[-60:]!r}, actual {actual[-60:]!r}"
        )

    def compare(self, what, shown, actual):
        self.checked += 1
        if shown == actual:
            print(f"ok: {what}")
        else:
            self.fail(what, shown, actual)

    def example(self, where, lines, exact=True, copy=None):
        """A shown session or command: its first line is "$ COMMAND", or it is a
        session of the program with no command line; the rest is what the
        screen shows. In a copy of the sources, the command runs there."""
        command = lines[0][2:] if lines and lines[0].startswith("$ ") else None
        screen = lines[1:] if command else lines
        shown = "".join(line + "\n" for line in screen)
        if copy is None:
            environment, cwd = self.environment(), None
        else:
            environment, cwd = copy.environment(), copy.sources
        if command is None:
            actual = screen_of(self.program, typed_in(screen))
        elif command == "modinv":
            program = shutil.which(command, path=environment["PATH"])
            actual = screen_of(program, typed_in(screen)) if program else "modinv: not found\n"
        else:
            actual = subprocess.run(
                ["bash", "-c", "set -o pipefail; " + command],
                capture_output=True,
                timeout=TIME_LIMIT,
                check=False,
                env=environment,
                cwd=cwd,
            ).stdout.decode()
        if not exact:
            shown, actual = shown.rstrip("\n"), actual.rstrip("\n")
        self.compare(f"{where}: $ {command or 'modinv'}", shown, actual)

    def environment(self):
        path = os.path.dirname(os.path.abspath(self.program)) + os.pathsep + os.environ["PATH"]
        return {**os.environ, "PATH": path}

    def command_block(self, where, block, copy):
        """A block of commands to paste, run as pasted in the copy of the sources."""
        first = block.strip().splitlines()[0]
        left = next((why for start, why in COMMANDS_LEFT if first.startswith(start)), None)
        if left:
            print(f"left: {where}: {first}: {left}")
            return
        self.checked += 1
        ran = subprocess.run(
            ["bash", "-e", "-c", block],
            input=WORKED_EXAMPLE,
            capture_output=True,
            timeout=BUILD_TIME_LIMIT,
            check=False,
            env=copy.environment(),
            cwd=copy.sources,
        )
        if ran.returncode == 0:
            print(f"ok: {where}: {first}")
        else:
            self.failures += 1
            print(
                f"FAILED: {where}: {first}: status {ran.returncode}\n"
                f"{ran.stdout.decode(errors='replace')[-2000:]}"
                f"{ran.stderr.decode(errors='replace')[-2000:]}"
            )

    def no_minus_signs(self, where, text):
        """A number written with U+2212, which a reader cannot paste into modinv."""
        self.checked += 1
        found = re.findall(r".{0,30}\u2212 ?\d.{0,10}", text)
        if found:
            self.failures += 1
            print(f"FAILED: {where} writes a number with a minus sign (U+2212): {found}")
        else:
            print(f"ok: {where} writes every number with an ASCII '-'")

    def every_text_written(self):
        """Everything the program writes, on runs that between them write each
        of its lines, whitespace made single blanks."""
        inputs = [
            b"26\n-19\n\n",
            b"0\n-5\nx\n26\n0\n26\n\n",
            b"26\n52\n\n",
            b"1\n1\n\n",
            b"",
            b"26\n",
        ]
        runs = [run(self.program, stdin) for stdin in inputs]
        if os.path.exists("/dev/full"):
            with open("/dev/full", "wb") as full:
                runs.append(run(self.program, b"26\n", stdout=full))
        directory = os.open(os.sep, os.O_RDONLY)
        try:
            runs.append(
                subprocess.run(
                    [self.program],
                    stdin=directory,
                    capture_output=True,
                    timeout=TIME_LIMIT,
                    check=False,
                )
            )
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


# The command blocks that the copy of the sources does not run, and why.
COMMANDS_LEFT = (
    ("apt-get ", "root's, and it needs the network"),
    ("sudo ", "root's, and it needs the network"),
    ("cmake -S . -B build && cmake --build build -j", "the test command, which runs this test"),
    ("bash packaging/make-packages.sh", "CI makes every package with it"),
)


# What a clone does not hold: the repository, builds, packages and caches.
NOT_IN_A_CLONE = shutil.ignore_patterns(
    ".git", "build", "build-*", "dist", "__pycache__", "node_modules"
)


class SourceCopy:
    """A fresh copy of the sources, as a newcomer's clone is, with a folder
    that an install puts its files in."""

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix="modinv-docs-")
        self.sources = os.path.join(self.scratch, "modinv")
        self.installed = os.path.join(self.scratch, "installed")
        shutil.copytree(SOURCE_DIR, self.sources, ignore=NOT_IN_A_CLONE)
        return self

    def __exit__(self, *exception):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def environment(self):
        """A newcomer's shell: the install's bin first on PATH, and not CI's."""
        path = os.path.join(self.installed, "usr", "local", "bin") + os.pathsep + os.environ["PATH"]
        newcomer = {name: value for name, value in os.environ.items() if name != "CI"}
        return {**newcomer, "PATH": path, "DESTDIR": self.installed}


def check_markdown(checker, path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    where = os.path.basename(path)
    prose = re.sub(r"```.*?```", "", text, flags=re.DOTALL)
    prose = re.sub(r"`[^`]*`", "", prose)
    blocks = re.findall(r"^```(console|sh)\n(.*?)^```$", text, flags=re.DOTALL | re.MULTILINE)
    with SourceCopy() as copy:
        for kind, block in blocks:
            if kind == "console":
                checker.example(where, block.split("\n")[:-1], copy=copy)
            else:
                checker.command_block(where, block, copy)
    checker.quotations(where, double_quoted(prose))
    checker.no_minus_signs(where, text)
    check_pages_shown(checker, path, text)
    check_cmake_promised(checker, path, text)
    check_page_packages(checker, path, text)


def check_cmake_promised(checker, path, text):
    """The README's "CMake X or later" is the minimum that the build declares,
    and one that it has been tried on: the version tried has that minimum's
    major and minor numbers."""
    promised = re.search(r"CMake (\d+\.\d+) or later", text)
    if not promised:
        return
    tried = re.search(r"Tried\s+are .*?CMake (\d+\.\d+)\.\d+", text, flags=re.DOTALL)
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as file:
        declared = re.search(r"cmake_minimum_required\(VERSION (\d+\.\d+)", file.read())
    where = os.path.basename(path)
    checker.compare(
        f"{where}: the CMake promised is CMakeLists.txt's minimum",
        declared.group(1),
        promised.group(1),
    )
    checker.compare(
        f"{where}: the CMake minimum is the one tried",
        tried.group(1) if tried else "no version tried",
        promised.group(1),
    )


def check_packages(checker, path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    check_packages_named(checker, path, text)
    check_page_packages(checker, path, text)
    check_machines_promised(checker, path, text)
    check_libraries_promised(checker, path, text)
    checker.no_minus_signs(os.path.basename(path), text)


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
        if (
            rendered.returncode == 0
            and re.search(r"modinv \d+\.\d+\.\d+", rendered.stdout)
            and "@" not in rendered.stdout
        ):
            print(f"ok: {os.path.basename(path)} shows man -l {page}, a page with its version")
        else:
            checker.failures += 1
            print(
                f"FAILED: {os.path.basename(path)} shows man -l {page}, which renders"
                f" {rendered.stdout[-200:]!r} {rendered.stderr!r}"
            )


def release_module():
    sys.path.insert(0, os.path.join(SOURCE_DIR, "packaging"))
    import release

    return release


def check_page_packages(checker, path, text):
    """Each list of the Debian packages that the page's tests need, where a
    document gives one, and those that tests/CMakeLists.txt names for each
    engine, are the ones that the package check asks for (packaging/release's
    web.py), emscripten apart, which builds the page."""
    release = release_module()
    from release import web

    needed = set(web.check_needs(None))
    where = os.path.basename(path)
    spans = [" ".join(span.split()) for span in re.findall(r"`([^`]*)`", text)]
    for span in (span for span in spans if "chromium-driver" in span.split()):
        checker.checked += 1
        named = set(span.split()) - {"emscripten"}
        if named == needed:
            print(f"ok: {where} names the page's packages as the package check asks for them")
        else:
            checker.failures += 1
            print(
                f"FAILED: {where} names the page's packages {sorted(named)}, where the package"
                f" check ({release.__name__}.web) asks for {sorted(needed)}"
            )
    with open(os.path.join(SOURCE_DIR, "tests", "CMakeLists.txt"), encoding="utf-8") as file:
        cmake = file.read()
    in_cmake = set(re.findall(r"MODINV_\w+:[\w.-]+:([\w.-]+)", cmake))
    checker.checked += 1
    if in_cmake and in_cmake <= needed:
        print("ok: tests/CMakeLists.txt names only packages that the package check asks for")
    else:
        checker.failures += 1
        print(
            f"FAILED: tests/CMakeLists.txt names {sorted(in_cmake - needed)},"
            f" which are not among {sorted(needed)}"
        )


def check_packages_named(checker, path, text):
    """Every package that make-packages.sh makes has its row in the table of
    packages, so that a user finds it: a row of its own, that names it first."""
    listed = subprocess.run(
        ["bash", os.path.join(SOURCE_DIR, "packaging", "make-packages.sh"), "--list"],
        capture_output=True,
        text=True,
        timeout=TIME_LIMIT,
        check=True,
    ).stdout.split()[2::3]
    version = release_module().version()
    rows = [line for line in text.splitlines() if line.startswith("| `")]
    for package in listed:
        checker.checked += 1
        first_cell = f"| `{package.replace(version, 'VERSION')}` |"
        if any(row.startswith(first_cell) for row in rows):
            print(f"ok: {os.path.basename(path)} has a row for {package}")
        else:
            checker.failures += 1
            print(f"FAILED: {os.path.basename(path)} has no row of the table for {package}")


def check_machines_promised(checker, path, text):
    """Each archive's row promises what its machine's row of
    packaging/machines.json says: the kernel, the machine and the oldest
    processor, the very ones that the package check runs it on."""
    for row in release_module().machines():
        archive = f"`modinv-VERSION-linux-{row['machine']}.tar.gz`"
        promise = f"Linux {row['kernel']} or later on {row['words']}: {row['oldest']} or later"
        line = next((line for line in text.splitlines() if line.startswith(f"| {archive} |")), "")
        checker.checked += 1
        if f"| {promise} |" in line:
            print(f"ok: {os.path.basename(path)} promises {row['machine']} as its row says")
        else:
            checker.failures += 1
            print(
                f"FAILED: {os.path.basename(path)}'s row of {archive} should promise {promise!r}:"
                f" {line!r}"
            )


def check_libraries_promised(checker, path, text):
    """The page promises the newest C and C++ libraries that the table lets
    the dynamic programs ask for, the very ones that the package check
    holds them to."""
    libraries = json.loads(release_module().TABLE.read_text())["libraries"]
    for promise in (f"glibc {libraries['glibc']} or later", f"GLIBCXX_{libraries['glibcxx']}"):
        checker.checked += 1
        if promise in " ".join(text.split()):
            print(f"ok: {os.path.basename(path)} promises {promise}")
        else:
            checker.failures += 1
            print(f"FAILED: {os.path.basename(path)} does not promise {promise!r}")


# The escapes that the page's examples and quotations use.
ROFF_ESCAPES = {r"\-": "-", r"\e": "\\", r"\(aq": "'", r"\fB": "", r"\fP": ""}


def unroff(line):
    return re.sub(
        "|".join(re.escape(escape) for escape in ROFF_ESCAPES),
        lambda match: ROFF_ESCAPES[match.group(0)],
        line,
    )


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
    if shutil.which("man"):
        check_locales(checker, path)


def render_page(path, width, locale="C.UTF-8"):
    return subprocess.run(
        ["man", "--warnings", "-l", path],
        capture_output=True,
        text=True,
        timeout=TIME_LIMIT,
        check=False,
        env={**os.environ, "MANWIDTH": str(width), "LC_ALL": locale},
    )


# The punctuation and list marks that man writes in ASCII in the C locale:
# the rest of a page must read the same there.
ASCII_PUNCTUATION = str.maketrans(
    {
        "\u2010": "-",
        "\u2212": "-",
        "\u2018": "`",
        "\u2019": "'",
        "\u201c": '"',
        "\u201d": '"',
        "\u2014": "--",
        "\u2013": "-",
        "\u2022": "o",
    }
)


def check_locales(checker, path):
    """In the C locale man writes a character beyond ASCII as the nearest
    ASCII it knows (a multiplication sign as the letter x), which can change
    what a sentence says: the page must read the same there as in UTF-8."""
    utf8 = render_page(path, 80).stdout
    checker.no_minus_signs(f"{os.path.basename(path)} rendered", utf8)
    ascii_only = render_page(path, 80, locale="C").stdout
    checker.checked += 1
    for number, (wide, narrow) in enumerate(
        zip(utf8.translate(ASCII_PUNCTUATION).splitlines(), ascii_only.splitlines()), 1
    ):
        if wide != narrow:
            checker.failures += 1
            print(
                f"FAILED: man in the C locale, line {number}:\n    UTF-8 {wide!r}\n"
                f"    C     {narrow!r}"
            )
            return
    print("ok: man in the C locale reads as in UTF-8")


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
        stretched = [
            text
            for text, pattern in patterns
            if width in EVENLY_SPACED_WIDTHS and not pattern.search(page)
        ]
        too_wide = [
            line.strip()
            for line in page.splitlines()
            if fits_from <= width <= 120 and len(line) > width
        ]
        checker.checked += 1
        if rendered.returncode or rendered.stderr or broken or stretched or too_wide or not page:
            checker.failures += 1
            print(
                f"FAILED: man at {width} columns: status {rendered.returncode},"
                f" warnings {rendered.stderr!r}, lines broken at a hyphen: {broken},"
                f" quotations not evenly spaced: {stretched}, lines wider: {too_wide}"
            )
        else:
            print(
                f"ok: man at {width} columns, no warning, no word broken at a hyphen,"
                " every quotation evenly spaced"
                + (", every line within the width" if fits_from <= width <= 120 else "")
            )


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
    checker.no_minus_signs(os.path.basename(path), "\n".join(lines))


def main():
    kind, path, program = sys.argv[1:4]
    checker = Checker(program)
    checks = {
        "markdown": check_markdown,
        "packages": check_packages,
        "manual": check_manual,
        "text": check_text,
    }
    checks[kind](checker, path)
    if checker.checked == 0:
        print(f"nothing was checked in {path}")
        return 1
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
