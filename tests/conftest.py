"""What the tests of tests/ share, as pytest fixtures and options. ctest runs
each test file on its own (tests/CMakeLists.txt), with the program built:

    pytest tests/test_transcripts.py --program build/src/modinv [--emulator=ARG]...

--program is the program; --emulator, given once for each of its words, the
emulator that runs it (qemu, wine) where it is not a program of this
machine's. The `command` fixture is the two together. The shared code is the
package modinv_testing, which pytest finds here, for it puts this folder on
the path as it loads this file.
"""

import contextlib
import pathlib
import tempfile

import pytest

# The shared checks fail by assert, with pytest's report of what differed:
# registered before they are imported.
pytest.register_assert_rewrite("modinv_testing")
from modinv_testing import browsers, terminal  # noqa: E402

SOURCE_DIR = pathlib.Path(__file__).resolve().parent.parent

MARKERS = {
    "builds": "configures and builds the sources in a scratch folder, the slowest of these tests:"
    ' -m "not builds" leaves it',
}


def pytest_addoption(parser):
    group = parser.getgroup("modinv")
    group.addoption("--program", type=pathlib.Path, help="the built modinv")
    group.addoption(
        "--emulator",
        action="append",
        default=[],
        metavar="ARG",
        help="a word of the command that runs the program (qemu, wine), once for each, in order",
    )
    group.addoption(
        "--windows",
        action="store_true",
        help="the program is a Windows one: CR LF for each newline, the C runtime's own words",
    )
    group.addoption("--strace", type=pathlib.Path, help="strace, to make the program's calls fail")
    group.addoption(
        "--stdout-watch",
        type=pathlib.Path,
        help="the library, preloaded, that notes what is done with stdout (stdout_watch.cpp)",
    )
    group.addoption(
        "--manual", type=pathlib.Path, help="the manual page as built (build/man/modinv.1)"
    )
    group.addoption(
        "--compile-commands", type=pathlib.Path, help="the page build's compile_commands.json"
    )
    add_page_options(parser)


def pytest_configure(config):
    for name, meaning in MARKERS.items():
        config.addinivalue_line("markers", f"{name}: {meaning}")
    register_page_markers(config)


def pytest_generate_tests(metafunc):
    parametrize_engines(metafunc)


def given(request, option):
    """An option that the test needs, or the test fails saying so."""
    value = request.config.getoption(option)
    if value is None:
        pytest.fail(f"this test needs {option}", pytrace=False)
    return value


@pytest.fixture(scope="session")
def program(request):
    """The built program, as a path."""
    path = given(request, "--program").resolve()
    if not path.is_file():
        pytest.fail(f"--program {path}: no such file", pytrace=False)
    return path


@pytest.fixture(scope="session")
def command(request, program):
    """The command that runs the program here: its emulator's, if any, then it."""
    return [*request.config.getoption("--emulator"), str(program)]


@pytest.fixture(scope="session")
def windows(request):
    """Whether the program is a Windows one, whose newlines are CR LF."""
    return request.config.getoption("--windows")


@pytest.fixture(scope="session")
def source_dir():
    return SOURCE_DIR


@pytest.fixture(scope="session")
def on_a_terminal(command, windows):
    """The command, where the program can be put on a pseudo-terminal here;
    the test is skipped, saying why, where it cannot."""
    if windows:
        pytest.skip("a Windows program has no pseudo-terminal here")
    why = terminal.why_unavailable()
    if why:
        pytest.skip(why)
    return command


@pytest.fixture(scope="session")
def strace(request):
    """strace, where it is given; the test is skipped where it is not."""
    path = request.config.getoption("--strace")
    if path is None:
        pytest.skip("no --strace given: it is not installed, or the program is not a native one")
    return str(path)


@pytest.fixture(scope="session")
def stdout_watch(request):
    return given(request, "--stdout-watch")


@pytest.fixture(scope="session")
def manual(request):
    return given(request, "--manual")


@pytest.fixture(scope="session")
def compile_commands(request):
    return given(request, "--compile-commands")


# The page and its engines
#
# tests/test_page.py runs the web page (--page) in each engine that --engine
# names (every one unless it is given), one browser per engine for the whole
# run, against what a terminal shows of the program --reference-program.
# With --record-passed FOLDER, each engine whose tests all passed, the whole
# file or one group of it (-m transcripts, -m behaviour), leaves a record
# there of the page's SHA-256 and of the tests' (modinv_testing.browsers),
# which the package check reads so as not to test the same bytes again.

# XDG's folders, each as the default under HOME that it stands for: WebKit's
# Mesa finds its shader cache from the password file's HOME unless told.
XDG_FOLDERS = {
    "CACHE": ".cache",
    "CONFIG": ".config",
    "DATA": ".local/share",
    "STATE": ".local/state",
}

PAGE_MARKERS = {
    "transcripts": "every typeable transcript case typed into the page",
    "behaviour": "the page's behaviour beyond the transcripts",
}


def add_page_options(parser):
    group = parser.getgroup("page", "the web page's tests (tests/test_page.py)")
    group.addoption(
        "--engine",
        action="append",
        choices=list(browsers.ENGINES),
        help="an engine to test the page in (again for more; every engine unless given)",
    )
    group.addoption("--page", type=pathlib.Path, help="the page's HTML file")
    group.addoption(
        "--reference-program",
        type=pathlib.Path,
        help="the console program, run here, whose terminal the page's screen must show",
    )
    group.addoption(
        "--record-passed",
        type=pathlib.Path,
        metavar="FOLDER",
        help="where to record the page's SHA-256 for each engine that passed every test",
    )


def register_page_markers(config):
    for name, what in PAGE_MARKERS.items():
        config.addinivalue_line("markers", f"{name}: {what}")
    if config.getoption("record_passed"):
        config.pluginmanager.register(PassedRecord(config), "page-passed-record")


def parametrize_engines(metafunc):
    if "engine" in metafunc.fixturenames:
        names = metafunc.config.getoption("engine") or list(browsers.ENGINES)
        metafunc.parametrize("engine", list(dict.fromkeys(names)), indirect=True, scope="session")


@pytest.fixture(scope="session")
def engine(request):
    """The engine, one of modinv_testing.browsers.ENGINES."""
    return browsers.ENGINES[request.param]


@pytest.fixture(scope="session")
def browser(engine):
    """The engine's browser, started once for all its tests, with a HOME and
    TMPDIR of its own, so that its profile, caches and sockets go nowhere
    else and are gone when it ends. That folder is made in /tmp under a
    short name, not in the caller's TMPDIR (the package check's, nested in
    the breakages' own): Chromium's socket under TMPDIR has a path that a
    Unix socket allows no longer than 107 bytes."""
    with contextlib.ExitStack() as cleanup:
        own = cleanup.enter_context(
            tempfile.TemporaryDirectory(prefix="modinv-", dir="/tmp", ignore_cleanup_errors=True)
        )
        environment = cleanup.enter_context(pytest.MonkeyPatch.context())
        for name in ("home", "tmp"):
            pathlib.Path(own, name).mkdir()
        environment.setenv("HOME", str(pathlib.Path(own, "home")))
        environment.setenv("TMPDIR", str(pathlib.Path(own, "tmp")))
        for name, folder in XDG_FOLDERS.items():
            environment.setenv(f"XDG_{name}_HOME", str(pathlib.Path(own, "home", folder)))
        started = engine.start()
        cleanup.callback(started.quit)
        yield started


@pytest.fixture(scope="session")
def page_path(pytestconfig):
    path = pytestconfig.getoption("page")
    if path is None or not path.is_file():
        pytest.fail(f"--page names no page: {path}", pytrace=False)
    return path.resolve()


@pytest.fixture(scope="session")
def reference_program(pytestconfig):
    """The program as a command, for what a terminal shows."""
    program = pytestconfig.getoption("reference_program")
    if program is None or not program.is_file():
        pytest.fail(f"--reference-program names no program: {program}", pytrace=False)
    return [str(program.resolve())]


@pytest.fixture(scope="session")
def page_server(page_path):
    """The page's folder, served on this machine's loopback."""
    server = browsers.PageServer(str(page_path.parent))
    yield server
    server.close()


class PassedRecord:
    """Records, for each engine, that the page's bytes passed every test of
    the run: only where the run was the whole file or one of its groups, no
    test left out, every test of that engine run and none failed, and the
    page still the bytes that it was at the start."""

    def __init__(self, config):
        self.folder = config.getoption("record_passed")
        self.page = config.getoption("page")
        given = self.page and self.page.is_file()
        self.page_sha256 = browsers.sha256_of(self.page) if given else None
        marked = config.getoption("markexpr")
        self.group = marked or "all"
        self.whole = not config.getoption("keyword") and (not marked or marked in PAGE_MARKERS)
        self.engine_of, self.ran, self.failed = {}, {}, set()

    def pytest_deselected(self, items):
        # A group's -m leaves out the others' tests alone; anything else that
        # leaves out a test (--deselect, say) makes the run no whole one.
        if self.group == "all" or any(self.group in item.keywords for item in items):
            self.whole = False

    def pytest_collection_finish(self, session):
        for item in session.items:
            callspec = getattr(item, "callspec", None)
            if callspec and "engine" in callspec.params:
                self.engine_of[item.nodeid] = callspec.params["engine"]
        for engine_id in set(self.engine_of.values()):
            browsers.record_path(self.folder, engine_id, self.group).unlink(missing_ok=True)

    def pytest_runtest_logreport(self, report):
        engine_id = self.engine_of.get(report.nodeid)
        if engine_id is None:
            return
        if report.failed:
            self.failed.add(engine_id)
        if report.when == "call" or (report.when == "setup" and report.skipped):
            self.ran.setdefault(engine_id, set()).add(report.nodeid)

    def pytest_sessionfinish(self, session, exitstatus):
        if not self.whole or self.page_sha256 is None or session.shouldstop:
            return
        if not self.page.is_file() or browsers.sha256_of(self.page) != self.page_sha256:
            return
        for engine_id in sorted(set(self.engine_of.values()) - self.failed):
            tests = {nodeid for nodeid, its in self.engine_of.items() if its == engine_id}
            if self.ran.get(engine_id) == tests:
                browsers.write_record(
                    self.folder, self.page_sha256, engine_id, self.group, len(tests)
                )
