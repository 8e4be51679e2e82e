"""The page, modinv-VERSION-web.html: the program built with emscripten into
one file that works offline, checked in every browser engine installed here
by tests/page_test.py, against the screens of this machine's archive's
program."""

import html.parser
import shutil
import sys

from . import SOURCE_DIR, Kind, Package
from .checks import (
    CASES,
    PAGE_TIME_LIMIT,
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


# What tests/page_test.py does in each mode: every typeable transcript case
# and its steps; the end of input, run again, pasted lines, and nothing
# requested or kept.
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


def page_test(path, engine, mode, reference=None, stdin=None):
    """tests/page_test.py in that mode on the page, in that engine: all that
    it printed."""
    arguments = [sys.executable, SOURCE_DIR / "tests" / "page_test.py", "--engine", engine]
    arguments += [mode, path] + ([reference] if reference else [])
    arguments += CASES if mode == "transcripts" else []
    if engine == "webkit":
        arguments = ["xvfb-run", "--auto-servernum", *arguments]
    result = run(arguments, input=stdin, timeout=PAGE_TIME_LIMIT)
    if result.returncode != 0:
        raise AssertionError(
            "\n".join(
                line
                for line in (result.stdout + result.stderr).splitlines()
                if not line.startswith("ok:")
            )
        )
    return result.stdout
