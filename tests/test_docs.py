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

Each document is read as its kind says:
    README.md            read as a newcomer reads it: its command blocks are
              run in order in a fresh copy of the sources, as pasted.
              ```sh blocks run there (the worked example typed as their
              input) and must end with status 0, but for three kinds, which
              are named and left: apt-get (root's, and the network's), the
              test command (which runs this very test) and make-packages.sh
              (CI makes every package with it). An install goes to a folder
              of the copy (DESTDIR), whose bin is then first on PATH.
              ```console blocks are a "$ " line and then the screen, or a
              screen alone, a session of the program; a session's command is
              found on that PATH. Double quotes in the prose quote the
              program; every `man -l PAGE` it shows must render a page with
              its version filled in, after the build (build/ is the build of
              --program)
    docs/packaging.md    the page that lists the packages: every package that
              packaging/make-packages.sh makes must be named, its version
              written VERSION, and each archive's row must promise what its
              machine's row of the table of machines says
    the manual page      as built (--manual): the EXAMPLES' .EX blocks, as the
              blocks above; the other .EX blocks and the quoted arguments of
              macros quote the program. The page is also rendered by man at
              many widths: no word may be hyphenated or broken at a hyphen,
              and from 60 to 120 columns every quoted argument must show
              single blanks between its words, as the program writes them.
              Rendered in the C locale it must read as in a UTF-8 one, but
              for the punctuation that the C locale writes in ASCII.
    packaging/README.txt.in   a plain-text README: the block indented by two
              spaces after the line that introduces a session is one; double
              quotes quote the program

The package check's own lists (packaging/release) are imported: run with
packaging/ on PYTHONPATH, as ctest does.
"""

import json
import os
import re
import shutil
import subprocess

import pytest

from modinv_testing import NOT_IN_A_CLONE, WORKED_EXAMPLE

PROMPTS = ("Enter the modulus (a Natural number): ", "Enter the number: ", "Press Enter...")
TIME_LIMIT = 30  # seconds a run may take
BUILD_TIME_LIMIT = 600  # seconds a command block may take, a configure and build among them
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


def difference(shown, actual):
    """Where what a document shows and what the program gives first differ."""
    shown_lines, actual_lines = shown.splitlines(), actual.splitlines()
    for number, (want, got) in enumerate(zip(shown_lines, actual_lines), start=1):
        if want != got:
            return f"  first difference at line {number}:\n    shown  {want!r}\n    actual {got!r}"
    return (
        f"  shown {len(shown_lines)} lines, actual {len(actual_lines)};"
        f" ends: shown {shown[-60:]!r}, actual {actual[-60:]!r}"
    )


def path_with(program):
    """PATH with the program's folder first."""
    return os.path.dirname(os.path.abspath(program)) + os.pathsep + os.environ["PATH"]


def example(program, where, lines, exact=True, copy=None):
    """A shown session or command: its first line is "$ COMMAND", or it is a
    session of the program with no command line; the rest is what the
    screen shows. In a copy of the sources, the command runs there. What
    differs, or None."""
    command = lines[0][2:] if lines and lines[0].startswith("$ ") else None
    screen = lines[1:] if command else lines
    shown = "".join(line + "\n" for line in screen)
    if copy is None:
        environment, cwd = {**os.environ, "PATH": path_with(program)}, None
    else:
        environment, cwd = copy.environment(), copy.sources
    if command is None:
        actual = screen_of(program, typed_in(screen))
    elif command == "modinv":
        found = shutil.which(command, path=environment["PATH"])
        actual = screen_of(found, typed_in(screen)) if found else "modinv: not found\n"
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
    if shown != actual:
        return f"{where}: $ {command or 'modinv'}\n{difference(shown, actual)}"
    return None


def command_block(where, block, copy):
    """A block of commands to paste, run as pasted in the copy of the
    sources: what went wrong, or None; None too for one of COMMANDS_LEFT."""
    first = block.strip().splitlines()[0]
    if any(first.startswith(start) for start, _ in COMMANDS_LEFT):
        return None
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
        return None
    return (
        f"{where}: {first}: status {ran.returncode}\n"
        f"{ran.stdout.decode(errors='replace')[-2000:]}"
        f"{ran.stderr.decode(errors='replace')[-2000:]}"
    )


def every_text_written(program):
    """Everything the program writes, on runs that between them write each
    of its lines, whitespace made single blanks."""
    inputs = [
        WORKED_EXAMPLE,
        b"0\n-5\nx\n26\n0\n26\n\n",
        b"26\n52\n\n",
        b"1\n1\n\n",
        b"",
        b"26\n",
    ]
    runs = [run(program, stdin) for stdin in inputs]
    if os.path.exists("/dev/full"):
        with open("/dev/full", "wb") as full:
            runs.append(run(program, b"26\n", stdout=full))
    directory = os.open(os.sep, os.O_RDONLY)
    try:
        runs.append(
            subprocess.run(
                [program], stdin=directory, capture_output=True, timeout=TIME_LIMIT, check=False
            )
        )
    finally:
        os.close(directory)
    written = b"".join((result.stdout or b"") + b"\n" + result.stderr for result in runs)
    return " ".join(written.decode("utf-8", "replace").split())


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


class SourceCopy:
    """A fresh copy of the sources, as a newcomer's clone is, in `folder`,
    with a folder that an install puts its files in."""

    def __init__(self, folder):
        self.sources = os.path.join(folder, "modinv")
        self.installed = os.path.join(folder, "installed")
        shutil.copytree(SOURCE_DIR, self.sources, ignore=NOT_IN_A_CLONE)

    def environment(self):
        """A newcomer's shell: the install's bin first on PATH, and not CI's."""
        path = os.path.join(self.installed, "usr", "local", "bin") + os.pathsep + os.environ["PATH"]
        newcomer = {name: value for name, value in os.environ.items() if name != "CI"}
        return {**newcomer, "PATH": path, "DESTDIR": self.installed}


def read(relative):
    with open(os.path.join(SOURCE_DIR, relative), encoding="utf-8") as file:
        return file.read()


def readme_prose():
    """The README without its blocks and code spans: what it says in words."""
    prose = re.sub(r"```.*?```", "", read("README.md"), flags=re.DOTALL)
    return re.sub(r"`[^`]*`", "", prose)


@pytest.fixture(scope="module")
def release():
    """The package check's own package (packaging/release), whose lists the
    documents are held to."""
    try:
        import release
    except ImportError:
        pytest.fail("packaging/ is not on PYTHONPATH: the package check's lists", pytrace=False)
    return release


# The documents that a user reads, each as this file's docstring says.


@pytest.mark.builds
def test_readme_blocks_as_pasted(program, tmp_path):
    text = read("README.md")
    blocks = re.findall(r"^```(console|sh)\n(.*?)^```$", text, flags=re.DOTALL | re.MULTILINE)
    assert blocks, "README.md shows no block of commands or sessions"
    copy = SourceCopy(str(tmp_path))
    found = []
    for kind, block in blocks:
        if kind == "console":
            found.append(example(program, "README.md", block.split("\n")[:-1], copy=copy))
        else:
            found.append(command_block("README.md", block, copy))
    found = [problem for problem in found if problem]
    assert not found, "\n".join(found)


def test_manual_examples(program, manual_page):
    examples = manual_page["examples"]
    assert examples, "the manual page has no EXAMPLES block"
    found = [example(program, "modinv.1 EXAMPLES", block) for block in examples]
    found = [problem for problem in found if problem]
    assert not found, "\n".join(found)


def test_package_readme_session(program):
    lines = read("packaging/README.txt.in").split("\n")
    assert SESSION_INTRODUCTION in lines, f"no line {SESSION_INTRODUCTION!r}"
    start = lines.index(SESSION_INTRODUCTION) + 2
    end = start
    while end < len(lines) and (lines[end].startswith("  ") or not lines[end]):
        end += 1
    # The block's end and the paragraph after it are told apart by the blank
    # lines between them, so the session's last blank lines are not compared.
    problem = example(
        program, "README.txt.in", [line[2:] for line in lines[start:end]], exact=False
    )
    assert not problem, problem


QUOTING = ["README.md", "modinv.1", "README.txt.in"]


@pytest.fixture(scope="module")
def written(program):
    return every_text_written(program)


@pytest.mark.parametrize("document", QUOTING)
def test_quotes_only_what_the_program_writes(document, written, request):
    if document == "README.md":
        quoted = double_quoted(readme_prose())
    elif document == "modinv.1":
        page = request.getfixturevalue("manual_page")
        quoted = page["quoted"] + page["arguments"]
    else:
        quoted = double_quoted(read("packaging/README.txt.in"))
    assert quoted, f"{document} quotes nothing of the program"
    never = [text for text in quoted if " ".join(text.split()) not in written]
    assert not never, f"{document} quotes what the program never writes: {never}"


def minus_signs(text):
    """Numbers written with U+2212, which a reader cannot paste into modinv."""
    return re.findall(r".{0,30}\u2212 ?\d.{0,10}", text)


@pytest.mark.parametrize(
    "document", ["README.md", "docs/packaging.md", "packaging/README.txt.in", "modinv.1 rendered"]
)
def test_no_minus_signs(document, request):
    if document == "modinv.1 rendered":
        needs_man()
        text = render_page(request.getfixturevalue("manual"), 80).stdout
    else:
        text = read(document)
    found = minus_signs(text)
    assert not found, f"{document} writes a number with a minus sign (U+2212): {found}"


def needs_man():
    if shutil.which("man") is None:
        pytest.skip("no man here")


def test_readme_man_pages_shown(program):
    """Every `man -l PAGE` shown renders a page whose footer has its version."""
    needs_man()
    build = os.path.dirname(os.path.dirname(os.path.abspath(program)))
    pages = re.findall(r"man\s+-l\s+([^\s`]+)", read("README.md"))
    assert pages, "README.md shows no man -l"
    for page in pages:
        shown = page.replace("build/", build + os.sep, 1) if page.startswith("build/") else page
        rendered = render_page(os.path.join(SOURCE_DIR, shown), 80)
        assert (
            rendered.returncode == 0
            and re.search(r"modinv \d+\.\d+\.\d+", rendered.stdout)
            and "@" not in rendered.stdout
        ), f"README.md shows man -l {page}, which renders {rendered.stdout[-200:]!r}" + (
            f" {rendered.stderr!r}"
        )


def test_readme_cmake_promised():
    """The README's "CMake X or later" is the minimum that the build declares,
    and one that it has been tried on: the version tried has that minimum's
    major and minor numbers."""
    text = read("README.md")
    promised = re.search(r"CMake (\d+\.\d+) or later", text)
    assert promised, "README.md promises no CMake version"
    tried = re.search(r"Tried\s+are .*?CMake (\d+\.\d+)\.\d+", text, flags=re.DOTALL)
    declared = re.search(r"cmake_minimum_required\(VERSION (\d+\.\d+)", read("CMakeLists.txt"))
    assert declared.group(1) == promised.group(1), (
        f"README.md promises CMake {promised.group(1)}, CMakeLists.txt's minimum is"
        f" {declared.group(1)}"
    )
    assert tried and tried.group(1) == promised.group(1), (
        f"README.md promises CMake {promised.group(1)}, and tried"
        f" {tried.group(1) if tried else 'no version'}"
    )


@pytest.mark.parametrize("document", ["README.md", "docs/packaging.md"])
def test_page_packages_as_the_check_asks(document, release):
    """Each list of the Debian packages that the page's tests need, where a
    document gives one, is the one that the package check asks for
    (packaging/release's web.py), emscripten apart, which builds the page."""
    from release import web

    needed = set(web.check_needs(None))
    spans = [" ".join(span.split()) for span in re.findall(r"`([^`]*)`", read(document))]
    lists = [set(span.split()) - {"emscripten"} for span in spans if "chromium-driver" in span]
    wrong = [sorted(named) for named in lists if named != needed]
    assert not wrong, (
        f"{document} names the page's packages {wrong}, where the package check"
        f" ({release.__name__}.web) asks for {sorted(needed)}"
    )


def test_cmake_names_only_packages_the_check_asks_for(release):
    """tests/CMakeLists.txt names no package for an engine that the package
    check does not ask for: the list is kept in web.py."""
    from release import web

    needed = set(web.check_needs(None))
    in_cmake = set(re.findall(r"MODINV_\w+:[\w.-]+:([\w.-]+)", read("tests/CMakeLists.txt")))
    assert in_cmake, "tests/CMakeLists.txt names no package for an engine"
    assert in_cmake <= needed, (
        f"tests/CMakeLists.txt names {sorted(in_cmake - needed)}, which are not among"
        f" {sorted(needed)}"
    )


# docs/packaging.md, the page of the packages.


def test_packaging_md_has_a_row_for_each_package(release):
    """Every package that make-packages.sh makes has its row in the table of
    packages, so that a user finds it: a row of its own, that names it first."""
    listed = subprocess.run(
        ["bash", os.path.join(SOURCE_DIR, "packaging", "make-packages.sh"), "--list"],
        capture_output=True,
        text=True,
        timeout=TIME_LIMIT,
        check=True,
    ).stdout.split()[2::3]
    assert listed, "make-packages.sh --list names no package"
    version = release.version()
    rows = [line for line in read("docs/packaging.md").splitlines() if line.startswith("| `")]
    missing = [
        package
        for package in listed
        if not any(row.startswith(f"| `{package.replace(version, 'VERSION')}` |") for row in rows)
    ]
    assert not missing, f"docs/packaging.md has no row of the table for {missing}"


def test_packaging_md_promises_each_machine_as_its_row(release):
    """Each archive's row promises what its machine's row of
    packaging/machines.json says: the kernel, the machine and the oldest
    processor, the very ones that the package check runs it on."""
    lines = read("docs/packaging.md").splitlines()
    wrong = []
    for row in release.machines():
        archive = f"`modinv-VERSION-linux-{row['machine']}.tar.gz`"
        promise = f"Linux {row['kernel']} or later on {row['words']}: {row['oldest']} or later"
        line = next((line for line in lines if line.startswith(f"| {archive} |")), "")
        if f"| {promise} |" not in line:
            wrong.append(f"the row of {archive} should promise {promise!r}: {line!r}")
    assert not wrong, "docs/packaging.md: " + "\n".join(wrong)


def test_packaging_md_promises_the_libraries(release):
    """The page promises the newest C and C++ libraries that the table lets
    the dynamic programs ask for, the very ones that the package check
    holds them to."""
    libraries = json.loads(release.TABLE.read_text())["libraries"]
    text = " ".join(read("docs/packaging.md").split())
    for promise in (f"glibc {libraries['glibc']} or later", f"GLIBCXX_{libraries['glibcxx']}"):
        assert promise in text, f"docs/packaging.md does not promise {promise!r}"


# The manual page, as built.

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


@pytest.fixture(scope="module")
def manual_page(manual):
    """The built manual page read: its EXAMPLES' blocks, its other blocks'
    lines, the quoted arguments of its macros, and the width that it says
    its long example lines are broken for (None where it says none)."""
    source = manual.read_text(encoding="utf-8").split("\n")
    section, block = None, None
    page = {"examples": [], "quoted": [], "arguments": []}
    for line in source:
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
        elif line == ".EX":
            block = []
        elif line == ".EE":
            if section == "EXAMPLES":
                page["examples"].append(joined(block))
            else:
                page["quoted"] += joined(block)
            block = None
        elif block is not None:
            block.append(unroff(line))
        elif line.startswith(".") and not line.startswith((".TH", '.\\"')):
            page["arguments"] += double_quoted(unroff(line))
    fits = re.search(r"too long for a page of (\d+) columns", " ".join(source))
    page["fits_from"] = int(fits.group(1)) if fits else None
    return page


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


def test_manual_in_the_c_locale(manual):
    """In the C locale man writes a character beyond ASCII as the nearest
    ASCII it knows (a multiplication sign as the letter x), which can change
    what a sentence says: the page must read the same there as in UTF-8."""
    needs_man()
    utf8 = render_page(manual, 80).stdout
    ascii_only = render_page(manual, 80, locale="C").stdout
    assert ascii_only, "man in the C locale rendered nothing"
    for number, (wide, narrow) in enumerate(
        zip(utf8.translate(ASCII_PUNCTUATION).splitlines(), ascii_only.splitlines()), 1
    ):
        assert (
            wide == narrow
        ), f"man in the C locale, line {number}:\n    UTF-8 {wide!r}\n    C     {narrow!r}"


def evenly_spaced(text):
    """A pattern that finds `text` with a single blank between its words, or a
    line break and the next line's indentation."""
    return re.compile(r"(?: |\n *)".join(re.escape(word) for word in text.split()))


@pytest.mark.parametrize("width", sorted(set(MAN_WIDTHS) | set(EVENLY_SPACED_WIDTHS)))
def test_manual_rendered(width, manual, manual_page):
    """Rendered at any width, no line may end in a hyphen after a word: that
    would be a word hyphenated, or a text broken at a hyphen of its own. And
    filled text is never stretched where it quotes the program. From the
    width that the page says its examples are broken for up to 120 columns,
    every line fits."""
    needs_man()
    fits_from = manual_page["fits_from"]
    assert fits_from, "the manual page does not say the width it is broken for"
    rendered = render_page(manual, width)
    page = rendered.stdout.replace("\u2010", "-").replace("\u2212", "-")
    assert rendered.returncode == 0 and page, f"man: status {rendered.returncode}"
    assert not rendered.stderr, f"man's warnings: {rendered.stderr!r}"
    broken = [line.strip() for line in page.splitlines() if re.search(r"\S-$", line)]
    assert not broken, f"lines broken at a hyphen: {broken}"
    if width in EVENLY_SPACED_WIDTHS:
        stretched = [
            text for text in manual_page["arguments"] if not evenly_spaced(text).search(page)
        ]
        assert not stretched, f"quotations not evenly spaced: {stretched}"
    if fits_from <= width <= 120:
        too_wide = [line.strip() for line in page.splitlines() if len(line) > width]
        assert not too_wide, f"lines wider than {width}: {too_wide}"
