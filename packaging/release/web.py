"""The page, modinv-VERSION-web.html: the program built with emscripten into
one file that works offline, checked in every browser engine installed here
by pytest on tests/test_page.py, against the screens of this machine's
archive's program, unless ctest's run of the same tests has passed these
very bytes (modinv_testing.browsers, on PYTHONPATH from tests/)."""

import html.parser
import shutil
import sys

from . import SOURCE_DIR, Kind, Package
from .checks import (
    PAGE_TIME_LIMIT,
    RUNNING,
    fail,
    run,
)

KIND = Kind(name="web", members=(), program=None)


def packages(version, machines):
    return [Package("web", "web", "-", f"modinv-{version}-web.html")]


def make_needs(package):
    return ["emscripten"]


def make_lacks(package):
    """What making the page needs that is no Debian package: the closure
    compiler, from npm, as web/package-lock.json pins it."""
    if (SOURCE_DIR / "web" / "node_modules" / ".bin" / "google-closure-compiler").exists():
        return []
    return ["the closure compiler's node modules (npm ci --prefix web)"]


def check_needs(package):
    # Chromium, WebKit (under Xvfb) and Firefox (Node.js runs puppeteer-core,
    # from npm, for it; docs/packaging.md installs the lock file's modules).
    return [
        "chromium",
        "chromium-driver",
        "python3-selenium",
        "webkit2gtk-driver",
        "xvfb",
        "xauth",
        "firefox-esr",
        "nodejs",
    ]


def make(package, run):
    """One file, made by the build itself rather than by CPack."""
    run(["cmake", "--workflow", "--preset", "package-web", "--fresh"])
    (SOURCE_DIR / "dist").mkdir(exist_ok=True)
    shutil.copy(SOURCE_DIR / "build-package-web" / "web" / package.file, SOURCE_DIR / "dist")


# The browser engines that the page is checked in, each of which must be
# here (check_needs, and the node modules that the lock file pins).
ENGINES = ["chromium", "webkit", "firefox"]
NODE_MODULES = ["puppeteer-core", "axe-core"]


def engines():
    return ENGINES


def node_modules_installed():
    """puppeteer-core, which drives Firefox, and axe-core, which reads the
    page as a screen reader's user meets it, from tests/package-lock.json."""
    for module in NODE_MODULES:
        if not (SOURCE_DIR / "tests" / "node_modules" / module).is_dir():
            fail(f"tests/node_modules has no {module}: npm ci --prefix tests installs it")


# The groups of tests/test_page.py (its markers), each a test of the check
# in each engine: every typeable transcript case and its steps; the end of
# input, run again, pasted lines, and nothing requested or kept.
MODES = ["transcripts", "behaviour"]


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


def passed_in_ctest(path, engine, mode):
    """The record that ctest's run of tests/test_page.py in a build folder
    of these sources passed these very bytes, in that engine and group, with
    the tests as they are here; None where there is none."""
    from modinv_testing import browsers

    folders = sorted(SOURCE_DIR.glob(f"build*/{browsers.RECORDS}"))
    return browsers.record_of(path, engine, mode, folders)


def page_tests(path, engine, mode, reference):
    """pytest on tests/test_page.py, that group of its tests on the page in
    that engine, against the reference program; it fails with pytest's
    report of what failed."""
    tests = SOURCE_DIR / "tests"
    arguments = [sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "--strict-markers"]
    arguments += ["-q", "-rfE", "--tb=short", "--rootdir", tests, tests / "test_page.py"]
    arguments += ["--engine", engine, "--page", path, "--reference-program", reference, "-m", mode]
    if engine == "webkit":
        # A screen wide enough for the window of 1920 pixels that the tests ask for.
        screen = "--server-args=-screen 0 2048x1280x24"
        arguments = ["xvfb-run", "--auto-servernum", screen, *map(str, arguments)]
    result = run([str(argument) for argument in arguments], timeout=PAGE_TIME_LIMIT)
    assert result.returncode == 0, (result.stdout + result.stderr)[-8000:]


def typed_into_the_page(path, inputs):
    """Each input typed line by line into a run of its own of the page, in
    Chromium: each run's screen and exit status."""
    from modinv_testing import browsers

    with RUNNING:
        return browsers.run_dialogues(browsers.Chromium, path, inputs)
