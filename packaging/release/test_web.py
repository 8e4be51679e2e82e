"""The check of the page, modinv-VERSION-web.html: its texts, its size, its
own Content-Security-Policy, and tests/test_page.py in every engine, against
the screens of this machine's archive's program, where ctest has not
passed the same bytes with the same tests."""

import json
import re

import pytest

from modinv_testing.known_answers import dialogue_cases

from . import SOURCE_DIR
from .checks import answers_right, dialogue_input, filled_in
from .conftest import packages_of, with_engines
from .web import (
    MetaPolicies,
    node_modules_installed,
    page_tests,
    passed_in_ctest,
    typed_into_the_page,
)

PAGES = packages_of("web")


@pytest.mark.parametrize("package", PAGES)
def test_filled_in(path):
    filled_in({"the page": path.read_bytes()})


# The page's size as docs/packaging.md promises it: one file that a phone
# loads at once.
MOST_BYTES = 40_000


@pytest.mark.parametrize("package", PAGES)
def test_size(path):
    size = path.stat().st_size
    assert size <= MOST_BYTES, f"the page is {size:,} bytes, over the {MOST_BYTES:,} promised"


@pytest.mark.parametrize("package", PAGES)
def test_title(path, version):
    title = re.search(rb"<title>([^<]*)</title>", path.read_bytes())
    assert title, "the page has no title"
    assert title.group(1).decode() == f"modinv {version}"


@pytest.mark.parametrize("package", PAGES)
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


@pytest.mark.parametrize(("package", "engine", "mode"), with_engines("web"))
def test_in_the_browser(path, engine, mode, request):
    """The group of the page's tests, in the engine: skipped where ctest's
    run of them in a build folder of these sources passed these very bytes
    with the tests as they are here, and otherwise run on the page."""
    record = passed_in_ctest(path, engine, mode)
    if record:
        pytest.skip(
            f"ctest passed these very bytes in {engine}, tests/test_page.py -m {mode},"
            f" the tests as they are here: {record.relative_to(SOURCE_DIR)}"
        )
    node_modules_installed()
    page_tests(path, engine, mode, request.getfixturevalue("reference"))


@pytest.mark.parametrize("package", PAGES)
def test_a_record_stands_for_its_own_bytes_and_tests_alone(path, tmp_path):
    """A record of ctest's stands for the page whose bytes it names, in its
    engine and group, with the tests as they are here: a copy changed by one
    byte, another engine or group, and a record of other tests are tested
    again."""
    from modinv_testing import browsers

    folder = tmp_path / "build" / browsers.RECORDS
    record = browsers.write_record(folder, browsers.sha256_of(path), "chromium", "behaviour", 1)
    assert browsers.record_of(path, "chromium", "behaviour", [folder]) == record
    changed = bytearray(path.read_bytes())
    changed[len(changed) // 2] ^= 0x01
    copy = tmp_path / path.name
    copy.write_bytes(changed)
    assert (
        browsers.record_of(copy, "chromium", "behaviour", [folder]) is None
    ), "a page changed by one byte stands on the record of the page before"
    for engine, mode in (("firefox", "behaviour"), ("chromium", "transcripts")):
        assert (
            browsers.record_of(path, engine, mode, [folder]) is None
        ), f"chromium's behaviour record stands for {engine}'s {mode}"
    of_other_tests = json.loads(record.read_text())
    of_other_tests["tests"] = "0" * 64
    record.write_text(json.dumps(of_other_tests))
    assert (
        browsers.record_of(path, "chromium", "behaviour", [folder]) is None
    ), "a record of other tests stands for these"


@pytest.mark.parametrize("package", PAGES)
def test_known_answers(path):
    """Every known answer of the tests that the dialogue can be asked, typed
    into the page, in Chromium."""
    cases = dialogue_cases()
    inputs = [dialogue_input(case.modulus, case.integer) for case in cases]
    screens = typed_into_the_page(path, inputs)
    answers_right(cases, [(screen, "", status) for screen, status in screens])
