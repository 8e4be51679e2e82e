"""What the checks of every kind share: the limits of a run, the members of
a package, the ELF programs and the runs of a program's dialogue, with the known
answers of the tests (tests/known_inverses.txt). A fault found is an assertion that fails,
which pytest rewrites to show what differed (conftest registers this module).

pyelftools is imported where it reads a program, so that the release's table
is read on a machine that does not have it yet. So is modinv_testing, what
the tests of tests/ share (the transcript cases, the program on a terminal,
how a run ended), which the check finds on PYTHONPATH as __main__ runs it:
making a package needs packaging/ alone on it.
"""

import concurrent.futures
import contextlib
import functools
import json
import os
import pathlib
import re
import shutil
import stat
import subprocess
import tempfile
import threading
import time

from . import SOURCE_DIR, TABLE

COPYRIGHT = (SOURCE_DIR / "packaging" / "copyright").read_bytes()
CHANGELOG = (SOURCE_DIR / "packaging" / "changelog").read_text()
# The description of every .deb and RPM, which packaging/CMakeLists.txt reads.
DESCRIPTION = (SOURCE_DIR / "packaging" / "description").read_text().rstrip("\n")
DOCUMENT = SOURCE_DIR / "docs" / "packaging.md"
PLACEHOLDER = re.compile(rb"@[A-Za-z_][A-Za-z0-9_]*@")
# At most as many programs and tools run at once as this process may use
# cores, shared with the other processes of the check (pytest-xdist's
# workers): on a small or busy machine a time limit then measures a run, not
# its wait for a core.
CORES = len(os.sched_getaffinity(0))
WORKERS = int(os.environ.get("PYTEST_XDIST_WORKER_COUNT", "1"))
RUNNING = threading.BoundedSemaphore(max(1, CORES // WORKERS))
# Each limit has room for the slowest machine it may meet: emulated, on two
# cores that other work keeps busy.
TIME_LIMIT = 180  # seconds for one run of a program or a quick tool
TOOL_TIME_LIMIT = 1200  # seconds for lintian or rpmlint, which take a minute on two cores
PAGE_TIME_LIMIT = 1800  # seconds for one of the page's tests, a browser's start among them
# Quiet wine, which need not install Mono or Gecko for a console program.
WINE_SETTINGS = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
PAUSE_WATCHED = 1.0  # seconds that a program must still wait at its closing pause


def fail(message):
    """The test fails with `message` alone, without Python's traceback: for
    what is missing here rather than wrong in a package. pytest is imported
    here, for making packages needs the standard library alone."""
    import pytest

    pytest.fail(message, pytrace=False)


def needed(command, debian_package):
    """A command that a test runs, which must be installed here."""
    if shutil.which(command) is None:
        fail(f"{command} is not installed here: apt-get install {debian_package}")


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def dotted(numbers):
    return ".".join(map(str, numbers))


def promised():
    """The newest glibc and libstdc++ symbol versions that the dynamic
    programs may need: the table's "libraries", which docs/packaging.md
    promises (tests/test_docs.py holds it to them)."""
    libraries = json.loads(TABLE.read_text())["libraries"]
    return version_tuple(libraries["glibc"]), version_tuple(libraries["glibcxx"])


def run(command, timeout=TIME_LIMIT, **options):
    try:
        with RUNNING:
            return subprocess.run(
                [str(part) for part in command],
                capture_output=True,
                text=True,
                timeout=timeout,
                **options,
            )
    except FileNotFoundError as missing:
        if missing.filename != str(command[0]):
            raise
        fail(f"{command[0]} is not installed here: python3 -m release needs check names it")


def output_of(command):
    result = run(command)
    if result.returncode != 0:
        said = result.stderr.strip() or result.stdout.strip()
        raise AssertionError(f"{' '.join(map(str, command))} failed: {said}")
    return result.stdout


def text_of(output):
    """What a run that timed out had written: bytes, or None for nothing."""
    return (output or b"").decode(errors="replace")


def how_it_ended(stdout, stderr, ending):
    """A failed run told so that a fault of the program can be told from one
    of its emulator: how it ended, and the end of what it wrote."""
    return (
        f"{ending}; its output ended {stdout[-160:]!r}; its standard error ended {stderr[-160:]!r}"
    )


# What a package holds.


def inside(name, top):
    """A member's name must lie in the package's own folder: a relative path
    under `top`, with no .. in it (an absolute /usr/... for an RPM)."""
    path = pathlib.PurePosixPath(name)
    assert ".." not in path.parts, f"{name}: outside {top}/"
    assert path == pathlib.PurePosixPath(top) or path.is_relative_to(top), f"{name}: outside {top}/"


def plain(name, mode):
    """A member must be a plain file or a folder: no link, device or FIFO."""
    assert stat.S_ISREG(mode) or stat.S_ISDIR(
        mode
    ), f"{name}: neither a file nor a folder (mode {mode:06o})"


def once_each(names):
    """No member twice: an unpacker keeps the last, a reader may read the first."""
    twice = sorted({name for name in names if names.count(name) > 1})
    assert not twice, f"more than once: {' '.join(twice)}"


def entries_of(files):
    """The members that a package of these files holds: each file and each
    folder above it, by their names under its top."""
    entries = set(files)
    for name in files:
        entries |= {str(parent) for parent in pathlib.PurePosixPath(name).parents}
    return entries - {"."}


def as_listed(names, files):
    """The members by name are the files and their folders, none beyond them."""
    found, wanted = set(names), entries_of(files)
    extra, lacking = sorted(found - wanted), sorted(wanted - found)
    assert not extra, f"members beyond its list: {' '.join(extra)}"
    assert not lacking, f"members missing: {' '.join(lacking)}"


def stamped(name, time, epoch):
    """A member's time is SOURCE_DATE_EPOCH, as the same sources make the same bytes."""
    assert time == epoch, f"{name}: its time is {time}, where SOURCE_DATE_EPOCH is {epoch}"


def root_named(name, owner, group):
    """Owned by root by name, as tar restores it for root, who extracts it."""
    assert (owner, group) == ("root", "root"), f"{name}: owned by {owner}/{group}, not root/root"


def files_in(folder):
    """The files under an unpacked package's folder, by their names there."""
    return {
        str(file.relative_to(folder)): file.read_bytes()
        for file in sorted(folder.rglob("*"))
        if file.is_file()
    }


def filled_in(texts):
    """No @NAME@ that a build left unfilled, in any of the texts by name."""
    for name, content in texts.items():
        found = PLACEHOLDER.search(content)
        assert not found, f"{name} has {found.group().decode()}"


def same_copyright(content, line_ends=b"\n"):
    """packaging/copyright, byte for byte, with the kind's line end on every line."""
    wanted = COPYRIGHT.replace(b"\n", line_ends)
    assert content == wanted, (
        f"it ({len(content)} bytes, {content.count(line_ends)} lines ending {line_ends!r})"
        f" is not packaging/copyright ({len(wanted)} bytes) with {line_ends!r} line ends"
    )


# What a package declares of itself, held to the files that its users read:
# its manual page, its copyright file and its changelog, read with
# python3-debian's parsers of Debian's formats.


def summary_of(page):
    """The program and the summary of a manual page's NAME section
    (`modinv \\- multiplicative inverse ...`), as whatis shows them."""
    lines = page.decode().splitlines()
    assert ".SH NAME" in lines, "the manual page has no NAME section"
    name, _, summary = lines[lines.index(".SH NAME") + 1].partition(" \\- ")
    return name, summary


def licence_of(copyright_file):
    """The one licence of a machine-readable copyright file's paragraphs."""
    from debian.copyright import Copyright

    parsed = Copyright(copyright_file.decode().splitlines(keepends=True))
    licences = {paragraph.license.synopsis for paragraph in parsed.all_files_paragraphs()}
    assert (
        len(licences) == 1
    ), f"its copyright file gives {len(licences)} licences: {sorted(licences)}"
    return licences.pop()


def contact_of(copyright_file):
    from debian.copyright import Copyright

    return Copyright(copyright_file.decode().splitlines(keepends=True)).header.upstream_contact[0]


def maintainer_of(changelog):
    """Who signed the latest entry of a Debian changelog."""
    from debian.changelog import Changelog

    return Changelog(changelog, max_blocks=1)[0].author


def exactly(name, found, truth, source):
    """`found` is `truth`, from `source`, byte for byte."""
    assert found == truth, f"{name}: {found!r}, where {source} gives {truth!r}"


def source_date_epoch():
    """The time that every time stamp of the release is: SOURCE_DATE_EPOCH
    where it is set, else the time of the sources' last commit, as
    make-packages.sh takes it."""
    from .make import environment

    return int(environment()["SOURCE_DATE_EPOCH"])


def released_on(changelog):
    """The day of a Debian changelog's latest entry, as a manual page dates itself."""
    import email.utils

    from debian.changelog import Changelog

    signed = Changelog(changelog, max_blocks=1)[0].date
    return email.utils.parsedate_to_datetime(signed).date().isoformat()


def manual_of_version(page, version):
    """Its header names the version and the day of the changelog's entry for it."""
    header = next((line for line in page.decode().splitlines() if line.startswith(".TH")), "")
    assert f'"modinv {version}"' in header, f"its header reads {header!r}"
    dated = header.split()[3:4]
    released = released_on(CHANGELOG)
    assert dated == [released], f"its header reads {header!r}, the changelog's entry {released}"


def compressed_without_name_or_time(name, content):
    """A gzip file as Debian wants it, made with gzip -n: in its header
    (RFC 1952) no flag, so no file name, comment, extra field or header
    check, and no time."""
    assert content[:3] == b"\x1f\x8b\x08", f"{name} is not gzip"
    flags = {0x04: "extra fields", 0x08: "a file name", 0x10: "a comment", 0x02: "a header CRC"}
    held = [what for bit, what in flags.items() if content[3] & bit]
    assert not held, f"{name}'s gzip header holds {' and '.join(held)}"
    assert (
        content[4:8] == b"\x00\x00\x00\x00"
    ), f"{name}'s gzip header holds a time: {int.from_bytes(content[4:8], 'little')}"


def as_rendered(name, shipped, rendered):
    """A file of the package as its build renders it from the sources, every byte."""
    same_bytes = shipped == built(rendered).read_bytes()
    assert (
        same_bytes
    ), f"{name} ({len(shipped)} bytes) is not {rendered} ({rendered.stat().st_size})"


def readme_heading(readme, heading, line_end):
    lines = readme.split(b"\n")
    assert lines[0].rstrip(b"\r").decode() == heading, f"it begins {lines[0].decode()!r}"
    ends_right = (
        all(line.endswith(b"\r") for line in lines[:-1])
        if line_end == b"\r\n"
        else b"\r" not in readme
    )
    assert ends_right, f"not every line ends in {line_end!r}"


def built(path):
    """A file that make-packages.sh leaves in a package's build folder."""
    assert path.exists(), f"{path} is not here (make-packages.sh leaves it)"
    return path


def ar_entries(content):
    """The entries of a file in ar's format (a static library, a .deb), each
    as (its name field, its 60-byte header, its bytes)."""
    assert content.startswith(b"!<arch>\n"), "not in ar's format"
    offset = 8
    while offset + 60 <= len(content):
        header = content[offset : offset + 60]
        size = int(header[48:58])
        yield header[:16].decode().rstrip(), header, content[offset + 60 : offset + 60 + size]
        offset += 60 + size + (size & 1)


def archive_members(content):
    """The members of a static library, as (name, bytes): GNU ar's, whose
    long names are in its // entry."""
    long_names = b""
    for name, _, body in ar_entries(content):
        if name in ("/", "/SYM64/"):  # the symbol index
            continue
        if name == "//":
            long_names = body
            continue
        if name.startswith("/"):
            start = int(name[1:])
            name = long_names[start : long_names.index(b"/\n", start)].decode()
        yield name.rstrip("/"), body


def link_line(build):
    """The words of the program's link as the build recorded it (link.txt),
    with its response files (@FILE) read in."""
    folder = build / "src"
    words = []
    for word in built(folder / "CMakeFiles" / "modinv.dir" / "link.txt").read_text().split():
        words += (folder / word[1:]).read_text().split() if word.startswith("@") else [word]
    return words


def linked_objects(build):
    """Every object of ours linked into the build's program, as it was
    linked: the program's own and each member of each static library on its
    link line, by its path in the build's src/, where it must be the object
    that the build compiled."""
    folder = build / "src"
    linked = {}
    for word in link_line(build):
        path = pathlib.PurePosixPath(word)
        if path.suffix in (".o", ".obj"):
            linked[str(path)] = built(folder / path).read_bytes()
        elif path.suffix == ".a" and not word.startswith("-"):
            # A library of a target of ours (libNAME.a), or the program's own
            # objects put in one (mingw's CMakeFiles/modinv.dir/objects.a).
            target = path.parent if path.parent.name else f"CMakeFiles/{path.stem[3:]}.dir"
            for name, content in archive_members(built(folder / path).read_bytes()):
                compiled = f"{target}/{name}"
                assert (folder / compiled).exists() and (
                    folder / compiled
                ).read_bytes() == content, f"{word}'s {name} is not the build's {compiled}"
                linked[compiled] = content
    assert linked, f"{build} links no object of ours into its program"
    return linked


def compile_command(build, object_path):
    """The words of the command that compiled an object, as the build
    recorded it: its target's build.make, with the flags of its flags.make."""
    target = (build / "src" / object_path).parent
    variables = dict(
        line.split(" = ", 1)
        for line in built(target / "flags.make").read_text().splitlines()
        if " = " in line and not line.startswith("#")
    )
    recipe = next(
        (
            line
            for line in built(target / "build.make").read_text().splitlines()
            if f" -o {object_path} -c " in line
        ),
        None,
    )
    assert recipe, f"{target.name}/build.make does not compile {object_path}"
    command = recipe.split(" && ", 1)[-1]
    command = re.sub(r"\$\((\w+)\)", lambda m: variables.get(m.group(1), ""), command)
    return command.split()


def flag_family(flag):
    """The flags that undo or override each other have one family: the
    last of its family on a command line is the one that holds."""
    if flag.startswith("-O"):
        return "-O"
    if flag.startswith(("-fstack-protector", "-fno-stack-protector")):
        return "stack protector"
    if flag.startswith(("-D_FORTIFY_SOURCE", "-U_FORTIFY_SOURCE")):
        return "_FORTIFY_SOURCE"
    if flag.startswith("-fno-"):
        return "-f" + flag[len("-fno-") :]
    if flag.startswith("-Wno-"):
        return "-W" + flag[len("-Wno-") :]
    return flag


def holds_in(command, flag):
    """The flag as it holds on a command line: the last of its family."""
    family = flag_family(flag)
    return next((word for word in reversed(command) if flag_family(word) == family), None)


def hardened_objects(build, required, source, symbols_of):
    """Each object linked into the program: compiled with each required flag
    (from `source`), none undone after it, and the very object that its
    recorded command makes, compiled again here, so that the record speaks
    for the object. The stack protector guards only the functions that need
    it, so an object of none calls nothing of it; among the linked objects
    some call __stack_chk_fail in their own symbols, which a stripped program
    cannot show. i686's position-independent code calls
    __stack_chk_fail_local, and a 32-bit Windows object names it with one more
    leading underscore."""
    protected = []
    for object_path, content in linked_objects(build).items():
        command = compile_command(build, object_path)
        named = f"{build.name}/src/{object_path}"
        for flag in required:
            found = holds_in(command, flag)
            assert found == flag, (
                f"{named} was compiled with {found or 'no ' + flag_family(flag)},"
                f" where {source} gives {flag}"
            )
        with tempfile.TemporaryDirectory() as folder:
            copy = pathlib.Path(folder) / pathlib.PurePosixPath(object_path).name
            compiled_again(build, command, object_path, copy)
            assert copy.read_bytes() == content, (
                f"{named} is not what its command in build.make makes from the sources"
                " here: its record does not show how it was compiled"
            )
            names = symbols_of(copy)
        if any(name.lstrip("_").startswith("stack_chk_fail") for name in names):
            protected.append(object_path)
    assert protected, f"no object linked into {build.name}/src/modinv calls __stack_chk_fail"


def compiled_again(build, command, object_path, output):
    """The object that a recorded compile command makes, written to `output`,
    its dependency file left out; run where the build ran it."""
    words, skip = [], 0
    for word in command:
        if skip:
            skip -= 1
        elif word in ("-MT", "-MF"):
            skip = 1
        elif word == "-o":
            words += ["-o", output]
            skip = 1
        elif word != "-MD":
            words.append(word)
    assert output in words, f"the command that compiles {object_path} names no -o"
    result = run(words, cwd=build / "src")
    assert result.returncode == 0, f"compiling {object_path} again failed: {result.stderr.strip()}"


def instructions_of(object_file, triplet):
    """The instructions of an object, as binutils' objdump disassembles
    them, written again as assembly: each mnemonic with its operands, a
    branch's target as the address that objdump gives it."""
    listing = output_of([f"{triplet}-objdump", "-d", "--no-show-raw-insn", object_file])
    lines = []
    for line in listing.splitlines():
        fields = line.split("\t")
        if len(fields) < 2 or not re.fullmatch(r" *[0-9a-f]+:", fields[0]):
            continue
        operands = fields[2].split("#")[0].strip() if len(fields) > 2 else ""
        target = re.fullmatch(r"(.*?)([0-9a-f]+) <[^>]*>", operands)
        if target:
            operands = f"{target.group(1)}0x{target.group(2)}"
        lines.append(f"\t{fields[1].strip()} {operands}\n")
    return lines


def beyond_the_processor(object_file, triplet, march):
    """The instructions of an object that binutils' assembler, told the
    processor (-march), does not take: those of newer processors."""
    lines = instructions_of(object_file, triplet)
    assert lines, f"{object_file.name} has no instruction that objdump disassembles"
    source = object_file.with_suffix(".s")
    source.write_text("".join(lines))
    assembled = run([f"{triplet}-as", f"-march={march}", "-o", "/dev/null", source])
    refused = re.findall(r"^[^:]+:([0-9]+): Error: (.*)$", assembled.stderr, re.MULTILINE)
    assert assembled.returncode == 0 or refused, assembled.stderr
    return sorted({f"{lines[int(number) - 1].strip()} ({why})" for number, why in refused})


def promised_hardening(machine_kind):
    """The compiler's hardening flags that docs/packaging.md's Hardened
    promises: for ELF programs, or for Windows."""
    text = " ".join(DOCUMENT.read_text().split())
    sentence = (
        r"For ELF programs it gives (.+?), with"
        if machine_kind == "elf"
        else r"For Windows, (`[^`]+`)"
    )
    listed = re.search(sentence, text)
    assert listed, f"{DOCUMENT.name} names no hardening flags for {machine_kind}"
    return [flag for flag in re.findall(r"`([^`]+)`", listed.group(1)) if flag[:2] in ("-f", "-D")]


def debian_flags(architecture):
    """Debian's own compiler and preprocessor flags for an architecture,
    with all of its hardening, as dpkg-buildflags gives them; the map of the
    build's folder differs with the folder, and is left out."""
    flags = []
    for name in ("CXXFLAGS", "CPPFLAGS"):
        flags += subprocess.run(
            ["dpkg-buildflags", "--get", name],
            env={
                "PATH": "/usr/bin:/bin",
                "DEB_HOST_ARCH": architecture,
                "DEB_BUILD_MAINT_OPTIONS": "hardening=+all",
            },
            capture_output=True,
            text=True,
            check=True,
        ).stdout.split()
    return [flag for flag in flags if not flag.startswith("-ffile-prefix-map=")]


# ELF files, through pyelftools.


@contextlib.contextmanager
def open_elf(path):
    from elftools.elf.elffile import ELFFile

    with open(path, "rb") as file:
        yield ELFFile(file)


def notes_of(path):
    """Each note of an ELF file's note segments, as (type, description)."""
    with open_elf(path) as elf:
        return [
            (note["n_type"], note["n_desc"])
            for segment in elf.iter_segments()
            if segment["p_type"] == "PT_NOTE"
            for note in segment.iter_notes()
        ]


def elf_symbols(path):
    """The names in an object's symbol table, those it calls among them."""
    with open_elf(path) as elf:
        table = elf.get_section_by_name(".symtab")
        return {symbol.name for symbol in table.iter_symbols()} if table else set()


def build_id(path):
    found = [desc for kind, desc in notes_of(path) if kind == "NT_GNU_BUILD_ID"]
    return found[0] if found else None


# The program's dialogue, wherever it runs.


def transcripts(command, crlf=False):
    """Every case of tests/transcripts/, each the screen that it shows."""
    from modinv_testing import transcripts as transcript_cases

    for case_path in transcript_cases.CASES:
        try:
            with RUNNING:
                differences = transcript_cases.run_case(
                    transcript_cases.read_case(case_path), command, crlf, TIME_LIMIT
                )
        except transcript_cases.CannotStart as error:
            raise AssertionError(str(error)) from None
        except subprocess.TimeoutExpired as timed_out:
            ending = how_it_ended(
                text_of(timed_out.stdout),
                text_of(timed_out.stderr),
                f"no end within {TIME_LIMIT} s",
            )
            raise AssertionError(f"{case_path.stem}: {ending}") from None
        assert not differences, f"{case_path.stem}: " + "\n".join(differences)


def dialogue_input(modulus, integer):
    return f"{modulus}\n{integer}\n\n"


@functools.lru_cache(maxsize=None)
def answer_lines():
    """How the lines of a run that give its answer begin, a reason's and the
    result line's, and how the result line ends after its value."""
    from modinv_testing.known_answers import MESSAGES, reason_begins

    result_begins, _, result_ends = MESSAGES["result"].text.partition("{}")
    return reason_begins(), result_begins, result_ends


def answer_given(stdout):
    reason_begins, result_begins, _ = answer_lines()
    lines = stdout.replace("\r\n", "\n").split("\n")
    reasons = [line for line in lines if line.startswith(reason_begins)]
    results = [line for line in lines if line.startswith(result_begins)]
    return reasons, results[0] if len(results) == 1 else results


def said(answer):
    """An answer in short: its reasons, then its result line's value."""
    reasons, result = answer
    _, result_begins, result_ends = answer_lines()
    if (
        isinstance(result, str)
        and result.startswith(result_begins)
        and result.endswith(result_ends)
    ):
        result = repr(result[len(result_begins) : len(result) - len(result_ends)])
    else:
        result = f"the result lines {result}"
    return " and ".join([*map(repr, reasons), result])


def answers_right(cases, runs):
    """Each run of a known case, as (stdout, stderr, status or None for a
    time-out), must have ended with status 0 and given the case's answer:
    one line for each that did not, naming the case and its line of
    tests/known_inverses.txt."""
    from modinv_testing import ending_of
    from modinv_testing.known_answers import KNOWN_INVERSES_FILE, dialogue_answer

    wrong = []
    for case, (stdout, stderr, status) in zip(cases, runs):
        named = (
            f"modulus {case.modulus}, integer {case.integer}"
            f" ({KNOWN_INVERSES_FILE.relative_to(SOURCE_DIR)}:{case.line})"
        )
        given, wanted = answer_given(stdout), dialogue_answer(case)
        if status != 0:
            ending = f"no end within {TIME_LIMIT} s" if status is None else ending_of(status)
            wrong.append(f"{named}: " + how_it_ended(stdout, stderr, ending))
        elif given != wanted:
            wrong.append(f"{named}: it gave {said(given)}, not {said(wanted)}")
    assert not wrong, f"{len(wrong)} of {len(cases)} known answers wrong: " + "; ".join(wrong[:10])


def known_answers(command):
    """Every known case that the dialogue can be asked, each a run of the
    program of its own, as many at once as RUNNING lets run."""
    from modinv_testing.known_answers import dialogue_cases

    cases = dialogue_cases()

    def run_one(case, tries=2):
        try:
            ran = run(command, input=dialogue_input(case.modulus, case.integer), errors="replace")
        except OSError as error:
            raise AssertionError(f"{' '.join(command)} cannot start: {error.strerror}") from None
        except subprocess.TimeoutExpired as timed_out:
            return text_of(timed_out.stdout), text_of(timed_out.stderr), None
        # The program writes its first line before anything can end it, so a
        # run that ended having written nothing at all, on either stream, was
        # never started: wine, under load, now and then ends so at once. It
        # is tried once more; a program that fails, fails again.
        if ran.returncode != 0 and not ran.stdout and not ran.stderr and tries > 1:
            return run_one(case, tries - 1)
        return ran.stdout, ran.stderr, ran.returncode

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        answers_right(cases, list(pool.map(run_one, cases)))


def on_a_terminal(command):
    """What tests/test_terminal.py runs (modinv_testing.terminal): the worked
    example typed key by key on a pseudo-terminal, each answer once its
    prompt shows, and the integer's line with text after it. Where there is
    no pseudo-terminal, that is no fault of the package: skipped, saying why."""
    from modinv_testing import terminal

    why = terminal.why_unavailable()
    if why:
        import pytest

        pytest.skip(why)
    with RUNNING:
        for scenario in terminal.SCENARIOS:
            scenario(command)


def pause_waits(command):
    """The two numbers given, and the input kept open: the program must
    show "Press Enter...", still be there PAUSE_WATCHED seconds later, and
    end, with status 0, on the Enter that follows. A program that ends
    early ends at once, so a slow machine cannot make a good one fail.
    pexpect watches its output, through pipes as the transcripts run it."""
    import pexpect
    from pexpect.popen_spawn import PopenSpawn

    from modinv_testing import ending_of

    with RUNNING:
        run = PopenSpawn([str(part) for part in command], timeout=TIME_LIMIT)
        try:
            run.send("26\n-19\n")
            try:
                run.expect_exact("Press Enter...")
            except (pexpect.EOF, pexpect.TIMEOUT) as ended:
                status = run.wait() if isinstance(ended, pexpect.EOF) else None
                ending = "no pause shown" if status is None else ending_of(status)
                raise AssertionError(how_it_ended(text_of(run.before), "", ending)) from None
            time.sleep(PAUSE_WATCHED)
            assert (
                run.proc.poll() is None
            ), f"it ended without waiting for Enter: {ending_of(run.proc.returncode)}"
            run.send("\n")
            run.sendeof()
            run.expect(pexpect.EOF)
            status = run.wait()
            assert status == 0, f"after the Enter: {ending_of(status)}"
        finally:
            if run.proc.poll() is None:
                run.kill(9)
                run.wait()


@contextlib.contextmanager
def own_wine(prefix):
    """A wine prefix of the check's own, made in the empty folder `prefix`
    with wineboot, and its own server and session, from before the first run
    under wine to after the last: the command that runs a Windows program
    there. No other prefix and no other server is touched, so the check runs
    beside anyone's wine and beside another check.

    The first run of a session starts wine's own processes (services,
    explorer, winedevice), which inherit that run's standard output and
    error and live as long as the server: 3 s after the last run, or for
    ever with --persistent. A run whose pipes they hold seems to hang after
    its program has ended, so the session is started here, its output going
    to a log file beside the prefix, whose lines a failure shows."""
    needed("wine", "wine")
    log = prefix.parent / f"{prefix.name}.log"
    environment = {**os.environ, **WINE_SETTINGS, "WINEPREFIX": str(prefix)}

    def wine_step(*command):
        with open(log, "a") as written:
            written.write(f"$ {' '.join(command)}\n")
            written.flush()
            try:
                status = subprocess.run(
                    command,
                    env=environment,
                    stdin=subprocess.DEVNULL,
                    stdout=written,
                    stderr=written,
                    timeout=TOOL_TIME_LIMIT,
                ).returncode
            except subprocess.TimeoutExpired:
                status = f"no end within {TOOL_TIME_LIMIT} s"
        if status != 0:
            said = log.read_text(errors="replace").strip().splitlines()[-20:]
            fail(f"{' '.join(command)} in {prefix}: {status}\n" + "\n".join(said))

    try:
        wine_step("wineboot", "--init")
        # wineboot's server ends once its processes have; the persistent one
        # then starts on a prefix that wine has made whole.
        wine_step("wineserver", "--wait")
        wine_step("wineserver", "--persistent")
        wine_step("wine", "cmd", "/c", "exit")
        yield [
            "env",
            *(f"{name}={value}" for name, value in WINE_SETTINGS.items()),
            f"WINEPREFIX={prefix}",
            "wine",
        ]
    finally:
        # Its server ended, the prefix (some 700 MB) goes, and its log stays.
        for ending in ("--kill", "--wait"):
            subprocess.run(
                ["wineserver", ending],
                env=environment,
                stdin=subprocess.DEVNULL,
                capture_output=True,
                timeout=TIME_LIMIT,
            )
        shutil.rmtree(prefix, ignore_errors=True)
