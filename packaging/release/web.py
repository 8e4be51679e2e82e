"""The page, modinv-VERSION-web.html: the program built with emscripten into
one file that works offline, checked in every browser engine installed here
by tests/page_test.py, against the screens of this machine's archive's
program."""

import html.parser
import json
import re
import shutil
import sys

from . import SOURCE_DIR, Package
from .checks import (
    CASES,
    PAGE_TIME_LIMIT,
    Fault,
    answers_right,
    fail,
    dialogue_input,
    filled_in,
    known_pairs,
    run,
    same,
)

RANDOM_PAIRS_IN_BROWSER = 40  # each a run typed into the page, some 0.3 s


def packages(version, machines):
    return [Package("web", "web", "-", f"modinv-{version}-web.html")]


def make_needs(package):
    return ["emscripten"]


def check_needs(package):
    # Chromium, WebKit (under Xvfb) and Firefox (Node.js runs puppeteer-core,
    # from npm, for it; npm installs the lock file's modules).
    return [
        "chromium",
        "chromium-driver",
        "python3-selenium",
        "webkit2gtk-driver",
        "xvfb",
        "xauth",
        "firefox-esr",
        "nodejs",
        "npm",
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


def test_filled_in(path):
    filled_in({"the page": path.read_bytes()})


def test_title(path, version):
    title = re.search(rb"<title>([^<]*)</title>", path.read_bytes())
    same(title.group(1).decode() if title else None, f"modinv {version}")


def test_policy_forbids_requests(path):
    """The page's own Content-Security-Policy, read as a browser reads its
    meta element: nothing fetched or connected to (default-src 'none' and
    no source list that loosens it), scripts and style by their hashes
    alone, and no image but data: URLs, as the README promises."""
    parser = MetaPolicies()
    parser.feed(path.read_text(errors="replace"))
    if len(parser.policies) != 1:
        raise Fault(f"{len(parser.policies)} Content-Security-Policy meta elements")
    directives = {}
    for directive in filter(str.strip, parser.policies[0].split(";")):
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


def test_in_the_browser(path, engine, mode, reference):
    node_modules_installed()
    page_test(path, engine, mode, reference)


def test_known_answers(path, seed):
    """Known answers typed into the page, in Chromium."""
    pairs = known_pairs(seed, RANDOM_PAIRS_IN_BROWSER)
    inputs = [dialogue_input(*pair) for pair in pairs]
    screens = json.loads(page_test(path, "chromium", "dialogues", stdin=json.dumps(inputs)))
    answers_right(pairs, [(screen, "", status) for screen, status in screens], seed)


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
        raise Fault(
            "\n".join(
                line
                for line in (result.stdout + result.stderr).splitlines()
                if not line.startswith("ok:")
            )
        )
    return result.stdout
