"""The check of the page, modinv-VERSION-web.html: its texts, its own
Content-Security-Policy, and tests/page_test.py in every engine, against
the screens of this machine's archive's program."""

import json
import re

import pytest

from modinv_testing.known_answers import dialogue_cases

from .checks import answers_right, dialogue_input, filled_in
from .web import MetaPolicies, node_modules_installed, page_test

pytestmark = pytest.mark.kinds("web")


def test_filled_in(path):
    filled_in({"the page": path.read_bytes()})


def test_title(path, version):
    title = re.search(rb"<title>([^<]*)</title>", path.read_bytes())
    assert title, "the page has no title"
    assert title.group(1).decode() == f"modinv {version}"


def test_policy_forbids_requests(path):
    """The page's own Content-Security-Policy, read as a browser reads its
    meta element: nothing fetched or connected to (default-src 'none' and
    no source list that loosens it), scripts and style by their hashes
    alone, and no image but data: URLs, as the README promises."""
    parser = MetaPolicies()
    parser.feed(path.read_text(errors="replace"))
    assert (
        len(parser.policies) == 1
    ), f"{len(parser.policies)} Content-Security-Policy meta elements"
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
    assert directives.get("default-src") == [
        "'none'"
    ], f"default-src is {directives.get('default-src')}, not 'none'"
    for name, sources in directives.items():
        fits = allowed.get(name)
        loose = [source for source in sources if fits is None or not fits(source)]
        assert not loose, f"{name} allows {' '.join(loose)}"


def test_in_the_browser(path, engine, mode, reference):
    node_modules_installed()
    page_test(path, engine, mode, reference)


def test_known_answers(path):
    """Every known answer of the tests that the dialogue can be asked, typed
    into the page, in Chromium."""
    cases = dialogue_cases()
    inputs = [dialogue_input(case.modulus, case.integer) for case in cases]
    screens = json.loads(page_test(path, "chromium", "dialogues", stdin=json.dumps(inputs)))
    answers_right(cases, [(screen, "", status) for screen, status in screens])
