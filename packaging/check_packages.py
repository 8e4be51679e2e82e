"""Checks a release of modinv as its users get it: every package in a folder
(dist/ by default), each file in it, and the program in each, run on this
machine, natively, under qemu-user or under wine, or, for the page, in every
browser engine installed (tests/page_test.py).

For every package: its sum in SHA256SUMS, as sha256sum --check reads it too;
that it is one that make-packages.sh makes (packaging/release.py); its
members, each a plain file or folder inside the package's folder, once, with
their owners (root) and modes (0755 and 0644, nothing world-writable); no
unfilled @NAME@ in any text; the version of its name in its metadata, its
manual page and its README; a .deb's control file as its build set it, and
no maintainer script; its copyright file the same as packaging/copyright;
the page's Content-Security-Policy. For every program, read with pyelftools
or pefile: its machine, the release build's (stripped, no debugging
information), its hardening, the oldest kernel it needs, the newest glibc
and libstdc++ it asks for against what docs/packaging.md promises, every
transcript case of tests/transcripts/, on the oldest processor that
packaging/architectures.txt promises where qemu has a model of it, a table
of known answers (the limits, the longest remainder chain and a few hundred
pairs whose inverse Python computes here) through the program's own
dialogue, its closing pause, and the worked example on a pseudo-terminal. A
release folder must hold every package that make-packages.sh makes, unless
--partial. No more programs run at once than there are cores to run them.

What it needs beside the packages: the sources (the tests, the table of
machines, the copyright file, docs/packaging.md's promise), and the build
folders that make-packages.sh leaves beside them: for the stack protector of
the static programs, which their stripped programs cannot show (the check
proves that each shipped program is the very one of that build, by its
build-id, the zip's by its bytes once the build's is stripped, and reads the
protector in the build's objects), and for what a .deb's build set in its
control file. The Debian packages it needs: release.py needs check; it runs
with Debian's Python, which has pyelftools and pefile.

Usage: check_packages.py [--partial] [--seed SEED] [FOLDER]
Prints "check-packages: PACKAGE: CHECK: what was found" for each package at
fault, and exits 1 if any is.
"""

import argparse
import concurrent.futures
import contextlib
import fcntl
import glob
import gzip
import hashlib
import html.parser
import io
import json
import math
import os
import pathlib
import platform
import random
import re
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import zipfile

from elftools.common.exceptions import ELFError
from elftools.elf.constants import P_FLAGS
from elftools.elf.elffile import ELFFile
from elftools.elf.enums import ENUM_DT_FLAGS, ENUM_DT_FLAGS_1
from elftools.elf.gnuversions import GNUVerNeedSection
import pefile

import release

SOURCE_DIR = release.SOURCE_DIR
sys.path.insert(0, str(SOURCE_DIR / "tests"))
import run_transcript  # noqa: E402  (the tests' own runner of transcript cases)
from run_transcript import ending_of  # noqa: E402

HOST = platform.machine()
COPYRIGHT = (SOURCE_DIR / "packaging" / "copyright").read_bytes()
PLACEHOLDER = re.compile(rb"@[A-Za-z_][A-Za-z0-9_]*@")
CASES = sorted((SOURCE_DIR / "tests" / "transcripts").glob("*.case"))
CPACK_FIELDS = SOURCE_DIR / "packaging" / "cpack-fields.cmake"
RANDOM_PAIRS = 300  # known answers computed here, for each program
RANDOM_PAIRS_IN_BROWSER = 40  # each a run typed into the page, some 0.3 s
# At most as many programs and tools run at once as this process may use
# cores, whatever the packages side by side ask for: on a small or busy
# machine a time limit then measures a run, not its wait for a core.
CORES = len(os.sched_getaffinity(0))
RUNNING = threading.BoundedSemaphore(CORES)
# Each limit has room for the slowest machine it may meet: emulated, on two
# cores that other work keeps busy.
TIME_LIMIT = 180  # seconds for one run of a program or a quick tool
TOOL_TIME_LIMIT = 1200  # seconds for lintian or rpmlint, which take a minute on two cores
PAGE_TIME_LIMIT = 1800  # seconds for one of the page's tests, a browser's start among them
WINE = ["env", "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="]
PAUSE_WATCHED = 1.0  # seconds that a program must still wait at its closing pause
SKIPPED = 77  # the status of a test that cannot run here


class Fault(Exception):
    """What a check found wrong."""


class PackageFailed(Exception):
    """A check of the package failed; its fault is reported."""


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def promised():
    """The newest glibc and libstdc++ that docs/packaging.md promises the
    packages need: "glibc X or later" and "GLIBCXX_Y"."""
    promises = (SOURCE_DIR / "docs" / "packaging.md").read_text()
    glibc = re.search(r"glibc (\d+\.\d+) or later", promises)
    glibcxx = re.search(r"GLIBCXX_(\d+\.\d+\.\d+)", promises)
    if not glibc or not glibcxx:
        raise SystemExit("check-packages: docs/packaging.md promises no glibc or GLIBCXX_ version")
    return version_tuple(glibc.group(1)), version_tuple(glibcxx.group(1))


def run(command, timeout=TIME_LIMIT, **options):
    with RUNNING:
        return subprocess.run(command, capture_output=True, text=True, timeout=timeout, **options)


def how_it_ended(stdout, stderr, ending):
    """A failed run told so that a fault of the program can be told from one
    of its emulator: how it ended, and the end of what it wrote."""
    return (
        f"{ending}; its output ended {stdout[-160:]!r}; its standard error ended {stderr[-160:]!r}"
    )


def inside(name, top):
    """A member's name must lie in the package's own folder: a relative path
    under `top`, with no .. in it (an absolute /usr/... for an RPM)."""
    path = pathlib.PurePosixPath(name)
    if ".." in path.parts or not (path == pathlib.PurePosixPath(top) or path.is_relative_to(top)):
        raise Fault(f"{name}: outside {top}/")


def plain(name, mode):
    """A member must be a plain file or a folder: no link, device or FIFO."""
    if not (stat.S_ISREG(mode) or stat.S_ISDIR(mode)):
        raise Fault(f"{name}: neither a file nor a folder (mode {mode:06o})")


def once_each(names):
    """No member twice: an unpacker keeps the last, a reader may read the first."""
    twice = sorted({name for name in names if names.count(name) > 1})
    if twice:
        raise Fault(f"more than once: {' '.join(twice)}")


@contextlib.contextmanager
def open_elf(path):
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


def coff_symbols(path):
    """The names in a Windows object's symbol table, as mingw's nm lists them."""
    return {line.split()[-1] for line in output_of(["x86_64-w64-mingw32-nm", path]).splitlines()}


def elf_symbols(path):
    """The names in an object's symbol table, those it calls among them."""
    with open_elf(path) as elf:
        table = elf.get_section_by_name(".symtab")
        return {symbol.name for symbol in table.iter_symbols()} if table else set()


class MetaPolicies(html.parser.HTMLParser):
    """The Content-Security-Policy of each meta element of a page."""

    def __init__(self):
        super().__init__()
        self.policies = []

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        if tag == "meta" and (attributes.get("http-equiv") or "").lower() == (
            "content-security-policy"
        ):
            self.policies.append(attributes.get("content") or "")


def meta_policies(page):
    parser = MetaPolicies()
    parser.feed(page)
    return parser.policies


def page_engines():
    """The browser engines installed here that the page's tests drive:
    Chromium always, for the page is checked in one at least; WebKit where
    its driver, MiniBrowser and Xvfb are; Firefox where it, Node.js and
    puppeteer-core (npm ci --prefix tests) are."""
    engines = [("chromium", "Chromium")]
    minibrowser = glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser")
    if minibrowser and shutil.which("WebKitWebDriver") and shutil.which("xvfb-run"):
        engines.append(("webkit", "WebKit"))
    puppeteer = SOURCE_DIR / "tests" / "node_modules" / "puppeteer-core"
    if shutil.which("firefox-esr") and shutil.which("node") and puppeteer.is_dir():
        engines.append(("firefox", "Firefox"))
    return engines


def text_of(output):
    """What a run that timed out had written: bytes, or None for nothing."""
    return (output or b"").decode(errors="replace")


@contextlib.contextmanager
def one_wine_server():
    """One wine server and one wine session for every run under wine, from
    before the first to after the last, started here with none of the check's
    pipes. The first run of a session starts wine's own processes (services,
    explorer, winedevice), which inherit that run's standard output and error
    and live on as long as the server: 3 s after the last run, or for ever
    with --persistent. The run then seems to hang after its program has
    ended, for its pipes are still open; under load, a run every 3 s keeps
    them open for good. Checks run side by side (as the check's own test
    runs them) take the server in turn, for each stops it at its end."""
    if shutil.which("wineserver") is None:
        yield
        return
    quiet = {
        "stdin": subprocess.DEVNULL,
        "stdout": subprocess.DEVNULL,
        "stderr": subprocess.DEVNULL,
    }
    with open(pathlib.Path(tempfile.gettempdir()) / "modinv-check-wine.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        subprocess.run(["wineserver", "--kill"], timeout=TIME_LIMIT, **quiet)
        # Without --foreground it returns once the server is ready for runs.
        subprocess.run(["wineserver", "--persistent"], timeout=TIME_LIMIT, check=True, **quiet)
        try:
            subprocess.run([*WINE, "wine", "cmd", "/c", "exit"], timeout=TIME_LIMIT, **quiet)
            yield
        finally:
            subprocess.run(["wineserver", "--kill"], timeout=TIME_LIMIT, **quiet)


def output_of(command):
    result = run(command)
    if result.returncode != 0:
        said = result.stderr.strip() or result.stdout.strip()
        raise Fault(f"{' '.join(map(str, command))} failed: {said}")
    return result.stdout


# Known answers.

FIXED_PAIRS = [
    (2147483647, 2147483646),
    (2147483647, -2147483648),
    (2147483647, 2),
    (2147483647, 1),
    (2147483646, 2147483645),
    (2147483646, -2147483647),
    (2147483646, 2),
    (2, 1),
    (2, -1),
    (1, 1),
    (1, 5),
    (1, -2147483648),
    (7, 4),
    (26, -19),
    (26, 33),
    (10, 4),
    (26, 26),
    (26, 52),
    (26, -52),
    (1836311903, 1134903170),
    (1134903170, 1836311903),
    (1836311903, -1134903170),
    (1134903170, -1836311903),
]


def random_pairs(rng, count):
    """Pairs of every size, with negative integers and pairs that share a factor."""
    pairs = []
    for _ in range(count):
        modulus = rng.getrandbits(rng.randint(1, 31)) or 1
        integer = rng.getrandbits(rng.randint(1, 31)) or 1
        if rng.random() < 0.25:
            integer = -integer
        if rng.random() < 0.1 and modulus > 3:
            factor = rng.randint(2, min(9, modulus))
            modulus, integer = modulus // factor * factor, integer // factor * factor or factor
        pairs.append((modulus, integer))
    return pairs


def expected_answer(modulus, integer):
    """The reason lines and the result line that the dialogue must print."""
    result = "Main(): The calculated multiplicative inverse of the number is: {}."
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    if modulus == 1 and reduced == 1:
        return [], result.format("invalid (zero returned)")
    if reduced == 0:
        return (
            ["modularInverse(): argument(s) 0. Cannot take inverse."],
            result.format("invalid (zero returned)"),
        )
    if math.gcd(reduced, modulus) != 1:
        return (
            ["modularInverse(): arguments are not relatively prime. Cannot take inverse."],
            result.format("invalid (zero returned)"),
        )
    return [], result.format(pow(reduced, -1, modulus))


def answer_given(stdout):
    lines = stdout.replace("\r\n", "\n").split("\n")
    reasons = [line for line in lines if line.startswith("modularInverse(): ")]
    results = [line for line in lines if line.startswith("Main(): The calculated")]
    return reasons, results[0] if len(results) == 1 else results


# One package's checks.


class PackageCheck:
    def __init__(self, folder, package, work, promise, seed):
        self.folder, self.package, self.work = folder, package, work
        self.path = folder / package.file
        self.glibc, self.glibcxx = promise
        self.seed = seed
        self.row = release.machine(package.machine) if package.machine != "-" else None
        self.file_version = release.version_in(package.file)
        self.lines = []

    def check(self, what, function, *arguments):
        try:
            found = function(*arguments)
        except Fault as fault:
            found_lines = str(fault).splitlines() or ["failed"]
            self.lines.append(f"check-packages: {self.package.file}: {what}: {found_lines[0]}")
            self.lines += [f"    {line}" for line in found_lines[1:20]]
            raise PackageFailed() from None
        self.lines.append(
            f"  ok: {what}" + (f" ({found})" if isinstance(found, str) and found else "")
        )

    # Checks that every kind shares.

    def texts_filled_in(self, texts):
        for name, content in texts.items():
            found = PLACEHOLDER.search(content)
            if found:
                raise Fault(f"{name} has {found.group().decode()}")

    def same_copyright(self, content, line_ends=b"\n"):
        if content.replace(line_ends, b"\n") != COPYRIGHT:
            raise Fault(f"it differs from packaging/copyright ({len(content)} bytes)")

    def manual_of_its_version(self, page):
        header = next((line for line in page.decode().splitlines() if line.startswith(".TH")), "")
        if f'"modinv {self.file_version}"' not in header:
            raise Fault(f"its header reads {header!r}")

    def same(self, found, expected):
        if found != expected:
            raise Fault(f"found {found!r}, expected {expected!r}")

    # The program, wherever it runs.

    def transcripts(self, command, crlf=False):
        for case_path in CASES:
            try:
                with RUNNING:
                    differences = run_transcript.run_case(
                        run_transcript.read_case(case_path), command, crlf, TIME_LIMIT
                    )
            except run_transcript.CannotStart as error:
                raise Fault(str(error)) from None
            except subprocess.TimeoutExpired as timed_out:
                ending = how_it_ended(
                    text_of(timed_out.stdout),
                    text_of(timed_out.stderr),
                    f"no end within {TIME_LIMIT} s",
                )
                raise Fault(f"{case_path.stem}: {ending}") from None
            if differences:
                raise Fault(f"{case_path.stem}: " + "\n".join(differences))
        return f"{len(CASES)} cases"

    def known_answers(self, command, count):
        """Each pair through the dialogue of `command`, or of the page when
        `command` is None."""
        rng = random.Random(self.seed)
        pairs = FIXED_PAIRS + random_pairs(rng, count)
        inputs = [f"{modulus}\n{integer}\n\n" for modulus, integer in pairs]
        if command is None:
            runs = [
                (screen, "", status)
                for screen, status in json.loads(
                    self.page_test("dialogues", stdin=json.dumps(inputs))
                )
            ]
        else:

            def run_one(text):
                try:
                    ran = run(command, input=text, errors="replace")
                except OSError as error:
                    raise Fault(f"{' '.join(command)} cannot start: {error.strerror}") from None
                except subprocess.TimeoutExpired as timed_out:
                    return text_of(timed_out.stdout), text_of(timed_out.stderr), None
                return ran.stdout, ran.stderr, ran.returncode

            with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
                runs = list(pool.map(run_one, inputs))
        wrong = []
        for (modulus, integer), (stdout, stderr, status) in zip(pairs, runs):
            given, wanted = answer_given(stdout), expected_answer(modulus, integer)
            if status != 0:
                ending = f"no end within {TIME_LIMIT} s" if status is None else ending_of(status)
                wrong.append(
                    f"modulus {modulus}, integer {integer}: " + how_it_ended(stdout, stderr, ending)
                )
            elif given != wanted:
                wrong.append(f"modulus {modulus}, integer {integer}: {given}, expected {wanted}")
        if wrong:
            raise Fault(
                f"{len(wrong)} of {len(pairs)} wrong (seed {self.seed}): " + "\n".join(wrong[:10])
            )
        return f"{len(pairs)} pairs, seed {self.seed}"

    def on_a_terminal(self, command):
        """tests/terminal_test.py: the worked example typed key by key on a
        pseudo-terminal, each answer once its prompt shows."""
        ran = run(
            [sys.executable, str(SOURCE_DIR / "tests" / "terminal_test.py"), *command],
            timeout=TIME_LIMIT,
        )
        if ran.returncode == SKIPPED:
            return "no pseudo-terminal here"
        if ran.returncode != 0:
            raise Fault((ran.stdout + ran.stderr).strip() or ending_of(ran.returncode))
        return "each prompt shown before its answer"

    def pause_waits(self, command):
        """The two numbers given, and the input kept open: the program must
        show "Press Enter...", still be there PAUSE_WATCHED seconds later, and
        end, with status 0, on the Enter that follows. A program that ends
        early ends at once, so a slow machine cannot make a good one fail."""
        with RUNNING:
            process = subprocess.Popen(
                command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
            )
            output = []
            reader = threading.Thread(
                target=lambda: output.extend(iter(lambda: process.stdout.read1(4096), b""))
            )
            reader.start()
            try:
                process.stdin.write(b"26\n-19\n")
                process.stdin.flush()
                deadline = time.monotonic() + TIME_LIMIT
                while b"Press Enter..." not in b"".join(output):
                    if process.poll() is not None or time.monotonic() > deadline:
                        raise Fault(
                            how_it_ended(
                                text_of(b"".join(output)),
                                text_of(process.stderr.read())
                                if process.poll() is not None
                                else "",
                                "no pause shown",
                            )
                        )
                    time.sleep(0.01)
                time.sleep(PAUSE_WATCHED)
                if process.poll() is not None:
                    raise Fault(
                        f"it ended without waiting for Enter: {ending_of(process.returncode)}"
                    )
                process.stdin.write(b"\n")
                process.stdin.close()
                status = process.wait(timeout=TIME_LIMIT)
                if status != 0:
                    raise Fault(f"after the Enter: {ending_of(status)}")
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                reader.join()
                process.stdout.close()
                process.stderr.close()
        return f"still waiting after {PAUSE_WATCHED} s"

    def elf_checks(self, program, linking):
        row = self.row
        self.lines.append(f"  its program: {program.stat().st_size} bytes")
        with open_elf(program) as elf:
            self.check(
                f"its program is for {row['machine']} ({row['elf']})",
                self.same,
                elf["e_machine"],
                row["elf"],
            )
        self.check(
            "the release build's: stripped, with no debugging information",
            self.stripped,
            program,
        )
        self.check(f"it starts on Linux {row['kernel']} and later", self.kernel_at_most, program)
        if linking == "dynamic":
            self.check(
                f"it asks for glibc {'.'.join(map(str, self.glibc))} and GLIBCXX_"
                f"{'.'.join(map(str, self.glibcxx))} at the newest, as promised",
                self.symbol_versions_promised,
                program,
            )
            self.check(
                "hardened: PIE, stack protector, full RELRO, immediate binding",
                self.dynamic_hardened,
                program,
            )
        else:
            self.check(
                f"self-contained and hardened (static-pie: {row['static-pie']})",
                self.static_hardened,
                program,
            )
        self.check("the stack is not executable", self.stack_not_executable, program)
        for where, command in self.runners(program, linking):
            self.check(f"every transcript case, {where}", self.transcripts, command)
        where, command = self.runners(program, linking)[0]
        self.check(f"known answers, {where}", self.known_answers, command, RANDOM_PAIRS)
        self.check(f"the closing pause waits for Enter, {where}", self.pause_waits, command)
        self.check(f"the worked example typed on a terminal, {where}", self.on_a_terminal, command)
        if linking == "static":
            build = SOURCE_DIR / f"build-package-linux-{row['machine']}"
            self.check(
                f"the very program of {build.name}, by its build-id",
                self.same_build_id,
                program,
                build / "src" / "modinv",
            )
            self.check(
                "the stack protector, in the objects of that build",
                self.protector_compiled_in,
                build,
                elf_symbols,
            )

    def runners(self, program, linking):
        """Where the program runs here: natively on this machine, and on the
        oldest processor promised where qemu has a model of it."""
        row = self.row
        library = (
            ["-L", f"/usr/{row['triplet']}"]
            if linking == "dynamic" and row["machine"] != HOST
            else []
        )
        oldest = (
            [
                f"on the oldest processor promised ({row['qemu']} -cpu {row['cpu']})",
                [row["qemu"], "-cpu", row["cpu"], *library, str(program)],
            ]
            if row["cpu"] != "-"
            else None
        )
        if row["machine"] == HOST:
            return [("natively", [str(program)])] + ([oldest] if oldest else [])
        if oldest:
            return [oldest]
        return [
            (
                f"under {row['qemu']}, which has no model of the oldest processor",
                [row["qemu"], *library, str(program)],
            )
        ]

    def kernel_at_most(self, program):
        tags = [desc for kind, desc in notes_of(program) if kind == "NT_GNU_ABI_TAG"]
        if not tags or tags[0]["abi_os"] != "ELF_NOTE_OS_LINUX":
            raise Fault("no ABI note for Linux")
        kernel = (tags[0]["abi_major"], tags[0]["abi_minor"])
        if kernel > version_tuple(self.row["kernel"]):
            raise Fault(f"it needs Linux {'.'.join(map(str, kernel))}")
        return f"its note says {'.'.join(map(str, kernel))}"

    def stripped(self, program):
        with open_elf(program) as elf:
            found = [
                section.name
                for section in elf.iter_sections()
                if section.name == ".symtab" or section.name.startswith((".debug", ".zdebug"))
            ]
        if found:
            raise Fault(f"it has {' '.join(found)}")

    def dynamic_hardened(self, program):
        report = run(["hardening-check", str(program)]).stdout
        for verdict in (
            "Position Independent Executable",
            "Stack protected",
            "Read-only relocations",
            "Immediate binding",
        ):
            if not re.search(rf"^ {verdict}: yes", report, re.MULTILINE):
                raise Fault(f"{verdict} is not yes:\n{report}")

    def symbol_versions_promised(self, program):
        with open_elf(program) as elf:
            section = next(
                (s for s in elf.iter_sections() if isinstance(s, GNUVerNeedSection)), None
            )
            needed = (
                [
                    auxiliary.name
                    for _, auxiliaries in section.iter_versions()
                    for auxiliary in auxiliaries
                ]
                if section
                else []
            )
        newest = {}
        for library, promise in (("GLIBC", self.glibc), ("GLIBCXX", self.glibcxx)):
            versions = [
                version_tuple(name.split("_", 1)[1])
                for name in needed
                if name.startswith(f"{library}_") and name.split("_", 1)[1][:1].isdigit()
            ]
            newest[library] = max(versions, default=(0,))
            if newest[library] > promise:
                raise Fault(f"it asks for {library}_{'.'.join(map(str, newest[library]))}")
        return ", ".join(f"{name}_{'.'.join(map(str, v))}" for name, v in newest.items())

    def static_hardened(self, program):
        with open_elf(program) as elf:
            segments = {segment["p_type"] for segment in elf.iter_segments()}
            dynamic = elf.get_section_by_name(".dynamic")
            tags = {}
            for tag in dynamic.iter_tags() if dynamic else ():
                tags.setdefault(tag.entry.d_tag, []).append(tag.entry.d_val)
            kind = elf["e_type"]
        if "PT_INTERP" in segments or "DT_NEEDED" in tags:
            raise Fault("it needs an interpreter or a library")
        if "PT_GNU_RELRO" not in segments:
            raise Fault("no RELRO")
        if self.row["static-pie"] == "yes":
            flags = sum(tags.get("DT_FLAGS", []))
            flags_1 = sum(tags.get("DT_FLAGS_1", []))
            for holds, missing in (
                (kind == "ET_DYN", "not position-independent"),
                (flags & ENUM_DT_FLAGS["DF_BIND_NOW"], "no immediate binding"),
                (
                    flags_1 & ENUM_DT_FLAGS_1["DF_1_NOW"] and flags_1 & ENUM_DT_FLAGS_1["DF_1_PIE"],
                    "not flagged PIE",
                ),
            ):
                if not holds:
                    raise Fault(missing)
        elif kind != "ET_EXEC":
            raise Fault("not a program at a fixed address")

    def same_build_id(self, program, built):
        if not built.exists():
            raise Fault(f"{built} is not here (make-packages.sh leaves it)")
        ids = []
        for elf in (program, built):
            found = [desc for kind, desc in notes_of(elf) if kind == "NT_GNU_BUILD_ID"]
            ids.append(found[0] if found else "none")
        if ids[0] != ids[1]:
            raise Fault(f"its build-id is {ids[0]}, the build's {ids[1]}")
        return ids[0]

    def protector_compiled_in(self, build, symbols_of):
        folder = build / "src" / "CMakeFiles"
        objects = sorted([*folder.glob("*.dir/*.o"), *folder.glob("*.dir/*.obj")])
        for found in objects:
            # i686's position-independent code calls __stack_chk_fail_local.
            if any(name.startswith("__stack_chk_fail") for name in symbols_of(found)):
                return f"{found.relative_to(build)} among others"
        raise Fault(f"no object of ours in {build} calls __stack_chk_fail")

    def stack_not_executable(self, program):
        with open_elf(program) as elf:
            stacks = [s for s in elf.iter_segments() if s["p_type"] == "PT_GNU_STACK"]
            if not stacks or stacks[0]["p_flags"] & P_FLAGS.PF_X:
                raise Fault("the stack is executable, or has no GNU_STACK")

    # Each kind.

    def deb(self):
        path, row = self.path, self.row
        self.check(
            f"Architecture is {row['deb']}", self.same, self.deb_field("Architecture"), row["deb"]
        )
        self.check(
            f"Version is {self.file_version}",
            self.same,
            self.deb_field("Version"),
            self.file_version,
        )
        self.check(
            "Depends: the C and C++ libraries, no newer than promised",
            self.depends_promised,
            self.deb_field("Depends"),
        )
        build = SOURCE_DIR / f"build-package-deb-{row['machine']}"
        self.check(
            f"its control file as {build.name} set it (packaging/CMakeLists.txt)",
            self.control_as_set,
            build / "CPackConfig.cmake",
        )
        self.check("no maintainer script: control and md5sums alone", self.no_scripts)
        members = output_of(["dpkg-deb", "--contents", path])
        self.check("its members: root's, 0755 and 0644", self.deb_members_as_given, members)
        unpacked = self.work / "unpacked"
        output_of(["dpkg-deb", "-x", path, unpacked])
        self.check(
            "it holds the program, its page, copyright and changelog",
            self.same,
            files_under(unpacked),
            [
                "usr/bin/modinv",
                "usr/share/doc/modinv/changelog.gz",
                "usr/share/doc/modinv/copyright",
                "usr/share/man/man1/modinv.1.gz",
            ],
        )
        doc = unpacked / "usr/share/doc/modinv"
        changelog = gzip.decompress((doc / "changelog.gz").read_bytes())
        page = gzip.decompress((unpacked / "usr/share/man/man1/modinv.1.gz").read_bytes())
        control = output_of(["dpkg-deb", "--info", path, "control"]).encode()
        self.check(
            "no unfilled @NAME@",
            self.texts_filled_in,
            {
                "control": control,
                "changelog": changelog,
                "copyright": (doc / "copyright").read_bytes(),
                "the manual page": page,
            },
        )
        self.check(
            f"its changelog is of {self.file_version}", self.changelog_of_its_version, changelog
        )
        self.check(
            "its copyright is packaging/copyright",
            self.same_copyright,
            (doc / "copyright").read_bytes(),
        )
        self.check(f"its manual page is of {self.file_version}", self.manual_of_its_version, page)
        self.check("lintian: no error, no warning", self.lintian_clean)
        self.elf_checks(unpacked / "usr/bin/modinv", "dynamic")

    def control_as_set(self, config):
        if not config.exists():
            raise Fault(f"{config} is not here (make-packages.sh leaves it)")
        fields = json.loads(output_of(["cmake", "-D", f"CONFIG={config}", "-P", CPACK_FIELDS]))
        description = fields["CPACK_PACKAGE_DESCRIPTION"].split()
        for field, wanted in (
            ("Package", fields["CPACK_PACKAGE_NAME"]),
            ("Maintainer", fields["CPACK_DEBIAN_PACKAGE_MAINTAINER"]),
            ("Section", fields["CPACK_DEBIAN_PACKAGE_SECTION"]),
            ("Priority", fields["CPACK_DEBIAN_PACKAGE_PRIORITY"]),
            (
                "Description",
                " ".join([fields["CPACK_PACKAGE_DESCRIPTION_SUMMARY"], *description]),
            ),
        ):
            found = " ".join(self.deb_field(field).split())
            if found != wanted:
                raise Fault(f"{field}: {found!r}, set as {wanted!r}")
        return f"{len(fields)} fields"

    def no_scripts(self):
        control = subprocess.run(
            ["dpkg-deb", "--ctrl-tarfile", str(self.path)], capture_output=True, check=True
        ).stdout
        with tarfile.open(fileobj=io.BytesIO(control)) as members:
            names = sorted(member.name for member in members if not member.isdir())
        if names != ["./control", "./md5sums"]:
            raise Fault(f"its control archive holds {' '.join(names)}")

    def deb_field(self, name):
        return output_of(["dpkg-deb", "--field", self.path, name]).strip()

    def depends_promised(self, depends):
        found = re.fullmatch(
            r"libc6 \(>= ([0-9.]+)\), libgcc-s1 \(>= [0-9.]+\), " r"libstdc\+\+6 \(>= ([0-9.]+)\)",
            depends,
        )
        if not found:
            raise Fault(f"Depends: {depends}")
        if version_tuple(found.group(1)) > self.glibc:
            raise Fault(f"Depends: {depends}: newer than glibc {'.'.join(map(str, self.glibc))}")
        return depends

    def lintian_clean(self):
        result = run(
            ["lintian", "--fail-on", "error,warning", str(self.path)], timeout=TOOL_TIME_LIMIT
        )
        if result.returncode != 0:
            raise Fault(result.stdout + result.stderr)

    def deb_members_as_given(self, members):
        names = []
        for line in members.splitlines():
            modes, owners, *_, name = line.split()
            names.append(name)
            inside(name, ".")
            if owners != "root/root" or modes not in ("drwxr-xr-x", "-rwxr-xr-x", "-rw-r--r--"):
                raise Fault(f"{name}: {modes} {owners}")
            if modes == "-rwxr-xr-x" and name != "./usr/bin/modinv":
                raise Fault(f"{name}: {modes}, but it is no program")
        once_each(names)

    def changelog_of_its_version(self, changelog):
        first = changelog.decode().splitlines()[0]
        if not first.startswith(f"modinv ({self.file_version}) "):
            raise Fault(f"it begins {first!r}")

    def rpm(self):
        path, row = self.path, self.row
        self.check(f"ARCH is {row['rpm']}", self.same, self.rpm_query("%{ARCH}"), row["rpm"])
        self.check(
            f"VERSION is {self.file_version}",
            self.same,
            self.rpm_query("%{VERSION}"),
            self.file_version,
        )
        self.check("its digests", output_of, ["rpm", "-K", path])
        self.check("rpmlint: nothing but what is left on purpose", self.rpmlint_clean)
        self.check(
            "it holds the program, its page and its licence file",
            self.same,
            output_of(["rpm", "-qpl", path]).split(),
            [
                "/usr/bin/modinv",
                "/usr/share/licenses/modinv",
                "/usr/share/licenses/modinv/copyright",
                "/usr/share/man/man1/modinv.1.gz",
            ],
        )
        self.check(
            "its files: root's, 0755 and 0644",
            self.rpm_files_as_given,
            output_of(["rpm", "-qp", "--dump", path]),
        )
        self.check(
            "it requires glibc and GLIBCXX_ no newer than promised",
            self.requires_promised,
            output_of(["rpm", "-qp", "--requires", path]),
        )
        unpacked = self.work / "unpacked"
        self.check("it unpacks", self.unpack_rpm, unpacked)
        copyright_file = (unpacked / "usr/share/licenses/modinv/copyright").read_bytes()
        page = gzip.decompress((unpacked / "usr/share/man/man1/modinv.1.gz").read_bytes())
        self.check(
            "no unfilled @NAME@",
            self.texts_filled_in,
            {"the licence file": copyright_file, "the manual page": page},
        )
        self.check("its licence file is packaging/copyright", self.same_copyright, copyright_file)
        self.check(f"its manual page is of {self.file_version}", self.manual_of_its_version, page)
        self.elf_checks(unpacked / "usr/bin/modinv", "dynamic")

    def rpm_query(self, form):
        return output_of(["rpm", "-qp", "--queryformat", form, self.path])

    def unpack_rpm(self, into):
        into.mkdir()
        payload = subprocess.run(["rpm2cpio", str(self.path)], capture_output=True)
        unpacked = subprocess.run(
            ["cpio", "-idm", "--quiet"], input=payload.stdout, cwd=into, capture_output=True
        )
        if payload.returncode or unpacked.returncode:
            raise Fault((payload.stderr + unpacked.stderr).decode())

    def rpmlint_clean(self):
        # rpmlint's findings that are left on purpose, each with its reason in
        # docs/packaging.md; any other warning or error fails.
        allowed = (
            "no-signature",
            "no-url-tag",
            "invalid-license",
            "no-manual-page-for-binary",
            "manpage-not-compressed",
        )
        report = run(["rpmlint", str(self.path)], timeout=TOOL_TIME_LIMIT).stdout
        for line in report.splitlines():
            found = re.match(r"^modinv\S*: [EW]: (\S+)", line)
            if found and found.group(1) not in allowed:
                raise Fault(line)
        if not re.search(r"^ *1 packages and 0 specfiles checked", report, re.MULTILINE):
            raise Fault(report)

    def rpm_files_as_given(self, dump):
        names = []
        for line in dump.splitlines():
            name, _, _, _, mode, owner, group, *_ = line.split()
            names.append(name)
            inside(name, "/usr")
            plain(name, int(mode, 8))
            mode = int(mode, 8) & 0o7777
            wanted = 0o755 if name in ("/usr/bin/modinv", "/usr/share/licenses/modinv") else 0o644
            if (owner, group, mode) != ("root", "root", wanted):
                raise Fault(f"{name}: {mode:04o} {owner}/{group}")
        once_each(names)

    def requires_promised(self, requires):
        for library, promise in (("GLIBC", self.glibc), ("GLIBCXX", self.glibcxx)):
            for found in re.findall(rf"\({library}_([0-9.]+)\)", requires):
                if version_tuple(found) > promise:
                    raise Fault(f"it requires {library}_{found}")

    def archive(self):
        top = self.package.file[: -len(".tar.gz")]
        row = self.row
        with tarfile.open(self.path) as archive:
            members = archive.getmembers()
            self.check(
                f"its members: files and folders in {top}/, each once, root's (0/0),"
                " 0755 and 0644",
                self.archive_members_as_given,
                members,
                top,
            )
            files = {
                member.name[len(top) + 1 :]: archive.extractfile(member).read()
                for member in members
                if member.isfile()
            }
        self.check(
            "it holds the program, its page, README and COPYRIGHT",
            self.same,
            sorted(files),
            ["COPYRIGHT", "README", "bin/modinv", "share/man/man1/modinv.1.gz"],
        )
        page = gzip.decompress(files["share/man/man1/modinv.1.gz"])
        self.check(
            "no unfilled @NAME@",
            self.texts_filled_in,
            {"README": files["README"], "COPYRIGHT": files["COPYRIGHT"], "the manual page": page},
        )
        self.check(
            f"its README is of {self.file_version}, for Linux ({row['words']}), with LF line ends",
            self.readme_heading,
            files["README"],
            f"modinv {self.file_version} for Linux ({row['words']})",
            b"\n",
        )
        self.check("its COPYRIGHT is packaging/copyright", self.same_copyright, files["COPYRIGHT"])
        self.check(f"its manual page is of {self.file_version}", self.manual_of_its_version, page)
        program = self.work / "modinv"
        program.write_bytes(files["bin/modinv"])
        program.chmod(0o755)
        self.elf_checks(program, "static")

    def archive_members_as_given(self, members, top):
        for member in members:
            inside(member.name, top)
            if not (member.isfile() or member.isdir()):
                raise Fault(f"{member.name}: neither a file nor a folder ({member.type!r})")
        once_each([member.name.rstrip("/") for member in members])
        for member in members:
            wanted = 0o755 if member.isdir() or member.name == f"{top}/bin/modinv" else 0o644
            if (member.uid, member.gid) != (0, 0) or member.mode != wanted:
                raise Fault(f"{member.name}: {member.mode:04o}, owned by {member.uid}/{member.gid}")

    def readme_heading(self, readme, heading, line_end):
        lines = readme.split(b"\n")
        if lines[0].rstrip(b"\r").decode() != heading:
            raise Fault(f"it begins {lines[0].decode()!r}")
        ends_right = (
            all(line.endswith(b"\r") for line in lines[:-1])
            if line_end == b"\r\n"
            else b"\r" not in readme
        )
        if not ends_right:
            raise Fault(f"not every line ends in {line_end!r}")

    def zip(self):
        top = self.package.file[: -len(".zip")]
        with zipfile.ZipFile(self.path) as archive:
            entries = archive.infolist()
            self.check(
                f"its members: files and folders in {top}/, each once, nothing world-writable",
                self.zip_members_as_given,
                entries,
                top,
            )
            files = {
                entry.filename[len(top) + 1 :]: archive.read(entry)
                for entry in entries
                if not entry.is_dir()
            }
        self.check(
            "it holds modinv.exe, README.txt and COPYRIGHT.txt",
            self.same,
            sorted(files),
            ["COPYRIGHT.txt", "README.txt", "modinv.exe"],
        )
        self.check(
            "no unfilled @NAME@",
            self.texts_filled_in,
            {"README.txt": files["README.txt"], "COPYRIGHT.txt": files["COPYRIGHT.txt"]},
        )
        self.check(
            f"its README.txt is of {self.file_version}, for Windows, with CR LF line ends",
            self.readme_heading,
            files["README.txt"],
            f"modinv {self.file_version} for Windows (x86-64)",
            b"\r\n",
        )
        self.check(
            "its COPYRIGHT.txt is packaging/copyright, with CR LF line ends",
            self.same_copyright,
            files["COPYRIGHT.txt"],
            b"\r\n",
        )
        program = self.work / "modinv.exe"
        program.write_bytes(files["modinv.exe"])
        self.lines.append(f"  its program: {len(files['modinv.exe'])} bytes")
        pe = pefile.PE(data=files["modinv.exe"])
        self.check(
            "x86-64 Windows",
            self.same,
            pefile.MACHINE_TYPE.get(pe.FILE_HEADER.Machine),
            "IMAGE_FILE_MACHINE_AMD64",
        )
        self.check(
            "a console program, which opens a console when double-clicked",
            self.same,
            pefile.SUBSYSTEM_TYPE.get(pe.OPTIONAL_HEADER.Subsystem),
            "IMAGE_SUBSYSTEM_WINDOWS_CUI",
        )
        self.check(
            "ASLR and NX: DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT",
            self.pe_has,
            pe,
            ["DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"],
        )
        self.check("it imports only from Windows' own DLLs", self.windows_imports_only, pe)
        build = SOURCE_DIR / "build-package-windows"
        self.check(
            f"the very program of {build.name}, once stripped",
            self.same_as_stripped,
            program,
            build / "src" / "modinv.exe",
        )
        self.check(
            "the stack protector, in the objects of that build",
            self.protector_compiled_in,
            build,
            coff_symbols,
        )
        wine = [*WINE, "wine", str(program)]
        self.check(
            "every transcript case, under wine (qemu has no Windows)", self.transcripts, wine, True
        )
        self.check("known answers, under wine", self.known_answers, wine, RANDOM_PAIRS)
        self.check("the closing pause waits for Enter, under wine", self.pause_waits, wine)

    def policy_forbids_requests(self, page):
        """The page's own Content-Security-Policy, read as a browser reads its
        meta element: nothing fetched or connected to (default-src 'none' and
        no source list that loosens it), scripts and style by their hashes
        alone, and no image but data: URLs."""
        policies = meta_policies(page.decode("utf-8", "replace"))
        if len(policies) != 1:
            raise Fault(f"{len(policies)} Content-Security-Policy meta elements")
        directives = {}
        for directive in filter(str.strip, policies[0].split(";")):
            name, *sources = directive.split()
            directives[name.lower()] = sources
        allowed = {
            "default-src": lambda source: source == "'none'",
            "script-src": lambda source: source.startswith("'sha256-")
            or source == "'wasm-unsafe-eval'",
            "style-src": lambda source: source.startswith("'sha256-"),
            "img-src": lambda source: source == "data:",
            "base-uri": lambda source: source == "'none'",
            "form-action": lambda source: source == "'none'",
        }
        if directives.get("default-src") != ["'none'"]:
            raise Fault(f"default-src is {directives.get('default-src')}, not 'none'")
        for name, sources in directives.items():
            fits = allowed.get(name)
            loose = [source for source in sources if fits is None or not fits(source)]
            if loose:
                raise Fault(f"{name} allows {' '.join(loose)}")
        return f"{len(directives)} directives"

    def zip_members_as_given(self, entries, top):
        for entry in entries:
            inside(entry.filename, top)
            mode = entry.external_attr >> 16
            if mode:
                plain(entry.filename, mode)
            if mode & 0o002:
                raise Fault(f"{entry.filename}: {mode & 0o7777:04o}")
        once_each([entry.filename.rstrip("/") for entry in entries])

    def pe_has(self, pe, characteristics):
        for name in characteristics:
            if not getattr(pe.OPTIONAL_HEADER, f"IMAGE_DLLCHARACTERISTICS_{name}"):
                raise Fault(f"its DllCharacteristics lack {name}")

    def windows_imports_only(self, pe):
        imports = [entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
        for dll in imports:
            if dll.lower() not in (
                "kernel32.dll",
                "msvcrt.dll",
                "user32.dll",
                "advapi32.dll",
                "ws2_32.dll",
            ):
                raise Fault(f"it imports {dll}")
        return " ".join(imports)

    def same_as_stripped(self, program, built):
        if not built.exists():
            raise Fault(f"{built} is not here (make-packages.sh leaves it)")
        # The linker and strip stamp a PE file with SOURCE_DATE_EPOCH, which
        # the shipped program's file header gives.
        stamp = pefile.PE(str(program), fast_load=True).FILE_HEADER.TimeDateStamp
        stripped = self.work / "built.exe"
        output_of(
            ["env", f"SOURCE_DATE_EPOCH={stamp}", "x86_64-w64-mingw32-strip", "-o", stripped, built]
        )
        if stripped.read_bytes() != program.read_bytes():
            raise Fault(f"it differs from {built}, stripped")

    def web(self):
        page = self.path.read_bytes()
        self.check("no unfilled @NAME@", self.texts_filled_in, {"the page": page})
        self.check(
            "its Content-Security-Policy forbids every request, as the README promises",
            self.policy_forbids_requests,
            page,
        )
        title = re.search(rb"<title>([^<]*)</title>", page)
        self.check(
            f"its title is modinv {self.file_version}",
            self.same,
            title.group(1).decode() if title else None,
            f"modinv {self.file_version}",
        )
        archive = f"modinv-{self.file_version}-linux-{HOST}"
        reference = self.work / "modinv"
        self.check(
            f"the program of {archive}.tar.gz, for what a terminal shows",
            self.extract_program,
            self.folder / f"{archive}.tar.gz",
            f"{archive}/bin/modinv",
            reference,
        )
        # The page is held to that program's screens, so the program must
        # give every transcript case first. If it does not, its archive's
        # own check names the fault, and the page is not checked against it.
        try:
            self.transcripts([str(reference)])
        except Fault as fault:
            self.lines.append(
                f"  not checked further: {archive}.tar.gz's program, the page's terminal,"
                f" fails a transcript case ({str(fault).splitlines()[0]}); its own check names it"
            )
            return
        for engine, name in page_engines():
            for mode, what in (
                ("transcripts", f"every typeable transcript case and its steps, in {name}"),
                (
                    "behaviour",
                    f"the end of input, run again, pasted lines, nothing requested or kept,"
                    f" in {name}",
                ),
            ):
                self.check(what, self.page_test, mode, reference, None, engine)
        self.check("known answers, in Chromium", self.known_answers, None, RANDOM_PAIRS_IN_BROWSER)

    def extract_program(self, archive, member, to):
        if not archive.exists():
            raise Fault(f"{archive.name} is not in the folder")
        with tarfile.open(archive) as opened:
            to.write_bytes(opened.extractfile(member).read())
        to.chmod(0o755)

    def page_test(self, mode, reference=None, stdin=None, engine="chromium"):
        """tests/page_test.py in that mode on the page, in that engine: its
        last line, or all that it printed for the dialogues."""
        # Debian's Selenium is for Debian's own Python.
        for python in ("python3", "/usr/bin/python3"):
            if run([python, "-c", "import selenium"]).returncode == 0:
                arguments = [
                    python,
                    str(SOURCE_DIR / "tests" / "page_test.py"),
                    "--engine",
                    engine,
                    mode,
                    str(self.path),
                ]
                if engine == "webkit":
                    arguments = ["xvfb-run", "--auto-servernum", *arguments]
                arguments += [str(reference)] if reference else []
                arguments += [str(case) for case in CASES] if mode == "transcripts" else []
                result = run(arguments, input=stdin, timeout=PAGE_TIME_LIMIT)
                if result.returncode != 0:
                    raise Fault(
                        "\n".join(
                            line
                            for line in (result.stdout + result.stderr).splitlines()
                            if not line.startswith("ok:")
                        )
                    )
                return (
                    result.stdout if mode == "dialogues" else result.stdout.strip().splitlines()[-1]
                )
        raise Fault("no Python here has Selenium (Debian: python3-selenium)")

    def run_all(self):
        kinds = {
            "deb": self.deb,
            "rpm": self.rpm,
            "linux": self.archive,
            "windows": self.zip,
            "web": self.web,
        }
        try:
            kinds[self.package.kind]()
            return True
        except PackageFailed:
            return False
        except (subprocess.SubprocessError, OSError, ELFError, pefile.PEFormatError) as error:
            self.lines.append(f"check-packages: {self.package.file}: its check stopped: {error}")
            return False


def files_under(folder):
    return sorted(str(path.relative_to(folder)) for path in folder.rglob("*") if path.is_file())


def sums_listed(folder):
    listed = {}
    sums = folder / "SHA256SUMS"
    if sums.exists():
        for line in sums.read_text().splitlines():
            digest, _, name = line.partition("  ")
            listed[name] = digest
    return listed


def sums_failing(folder):
    """SHA256SUMS read as a user reads it, by sha256sum --check: the names of
    its lines whose sum is wrong (a file that it lists and that cannot be
    opened is missing, which main names)."""
    if not (folder / "SHA256SUMS").exists():
        return []
    ran = run(["sha256sum", "--check", "SHA256SUMS"], cwd=folder)
    return [
        line.rsplit(": ", 1)[0] for line in ran.stdout.splitlines() if line.endswith(": FAILED")
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument(
        "--partial",
        action="store_true",
        help="check the packages in the folder, not a whole release",
    )
    parser.add_argument("--seed", type=int, help="the known answers' random pairs, for a rerun")
    parser.add_argument("folder", nargs="?", default=str(SOURCE_DIR / "dist"))
    arguments = parser.parse_args()
    folder = pathlib.Path(arguments.folder).resolve()
    if not folder.is_dir():
        print(f"check-packages: no folder {folder}")
        return 1
    seed = arguments.seed if arguments.seed is not None else random.randrange(1, 1 << 30)
    promise = promised()
    known = {package.file: package for package in release.packages()}
    listed = sums_listed(folder)
    present = sorted(path.name for path in folder.iterdir() if path.name != "SHA256SUMS")
    faults = []
    for name in present:
        if name not in known:
            faults.append(
                f"check-packages: {name}: a package that make-packages.sh makes: it is not"
            )
        elif name not in listed:
            faults.append(f"check-packages: {name}: listed in SHA256SUMS: it is not")
        elif hashlib.sha256((folder / name).read_bytes()).hexdigest() != listed[name]:
            faults.append(f"check-packages: {name}: its sum in SHA256SUMS: it has another")
    for name in listed:
        if name not in present:
            faults.append(f"check-packages: {name}: in the folder, as SHA256SUMS lists it: missing")
    for name in sums_failing(folder):
        if name in present:
            faults.append(f"check-packages: {name}: sha256sum --check SHA256SUMS: FAILED")
    if not arguments.partial:
        for name in known:
            if name not in present and name not in listed:
                faults.append(
                    f"check-packages: {name}: in the folder, as make-packages.sh makes it:"
                    " missing, and from SHA256SUMS too"
                )
    failed = {line.split(": ")[1] for line in faults}

    with tempfile.TemporaryDirectory() as work:
        checks = []
        for name in present:
            if name in known and name not in failed:
                scratch = pathlib.Path(work) / name
                scratch.mkdir()
                checks.append(PackageCheck(folder, known[name], scratch, promise, seed))
        under_wine = any(check.package.kind == "windows" for check in checks)
        # Side by side, as many runs at once as there are cores (RUNNING).
        with one_wine_server() if under_wine else contextlib.nullcontext():
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(len(checks), 1)) as pool:
                passed = list(pool.map(PackageCheck.run_all, checks))
    for check, ok in zip(checks, passed):
        print(f"== {check.package.file}: {check.path.stat().st_size} bytes")
        print("\n".join(check.lines))
        if not ok:
            failed.add(check.package.file)
    for line in faults:
        print(line)
    if failed:
        print(f"check-packages: {len(failed)} packages failed")
        return 1
    print(f"check-packages: every package passed ({len(checks)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
