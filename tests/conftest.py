"""What the tests of tests/ share, as pytest fixtures and options. ctest runs
each test file on its own (tests/CMakeLists.txt), with the program built:

    pytest tests/test_transcripts.py --program build/src/modinv [--emulator=ARG]...

--program is the program; --emulator, given once for each of its words, the
emulator that runs it (qemu, wine) where it is not a program of this
machine's. The `command` fixture is the two together. The shared code is the
package modinv_testing, which pytest finds here, for it puts this folder on
the path as it loads this file.
"""

import pathlib

import pytest

# The shared checks fail by assert, with pytest's report of what differed:
# registered before they are imported.
pytest.register_assert_rewrite("modinv_testing")
from modinv_testing import terminal  # noqa: E402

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


def pytest_configure(config):
    for name, meaning in MARKERS.items():
        config.addinivalue_line("markers", f"{name}: {meaning}")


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
