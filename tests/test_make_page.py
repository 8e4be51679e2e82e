"""Checks web/make_page.py on parts of its own: whatever the parts hold, the
placeholders among them too, each lands in the page as it is, and the page's
Content-Security-Policy lets exactly its own style and scripts run, by the
hashes of the texts that the page holds.
"""

import base64
import hashlib
import pathlib
import re
import subprocess
import sys
import zlib

import pytest

MAKE_PAGE = pathlib.Path(__file__).resolve().parent.parent / "web" / "make_page.py"
HTML = (
    '<meta http-equiv="Content-Security-Policy" content="@CONTENT_SECURITY_POLICY@">'
    "<title>@VERSION@</title><style>@STYLE@</style>"
    '<script id="module-code" type="application/octet-stream">@MODULE_CODE@</script>'
    "<script>@START_SCRIPT@</script><script>@PAGE_SCRIPT@</script>"
)
# Each part names the placeholders of the others, as a script that writes
# pages, or merely mentions them, may.
PARTS = {
    "css": "p::after { content: '@PAGE_SCRIPT@ @VERSION@'; }",
    "start.js": 'var s = "@PAGE_SCRIPT@ @START_SCRIPT@";',
    "js": 'var s = "@STYLE@ @CONTENT_SECURITY_POLICY@ @PAGE_SCRIPT@ @START_SCRIPT@";',
}
WASM = b"\0asm\1\0\0\0 @VERSION@"


def source_hash(text):
    return "sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode()


def make_page(folder):
    paths = {name: folder / name for name in ("page.html", "page.css", "start.js", "page.js")}
    paths["page.html"].write_text(HTML)
    paths["page.css"].write_text(PARTS["css"])
    paths["start.js"].write_text(PARTS["start.js"])
    paths["page.js"].write_text(PARTS["js"])
    (folder / "module.wasm").write_bytes(WASM)
    output = folder / "page.out.html"
    subprocess.run(
        [sys.executable, MAKE_PAGE, "--version", "9.8.7"]
        + ["--wasm", folder / "module.wasm", paths["page.html"], paths["page.css"]]
        + [paths["start.js"], paths["page.js"], output],
        check=True,
    )
    return output.read_text()


@pytest.fixture(scope="module")
def page(tmp_path_factory):
    """The page that make_page.py makes of the parts."""
    return make_page(tmp_path_factory.mktemp("page"))


def scripts_of(page):
    """The module's code and the page's two scripts."""
    return re.findall(r"<script[^>]*>(.*?)</script>", page, re.S)


def test_every_part_lands_as_it_is(page):
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    code, start, script = scripts_of(page)
    assert style == PARTS["css"], f"the style changed on its way in: {style!r}"
    assert start == PARTS["start.js"], f"the first script changed: {start!r}"
    assert script == PARTS["js"], f"the page's script changed: {script!r}"
    assert zlib.decompress(base64.b64decode(code)) == WASM, "the module is not the one given"
    assert "<title>9.8.7</title>" in page, "the version is not in the title"


def test_the_policy_holds_the_hashes_of_the_page_s_own(page):
    policy = re.search(r'content="([^"]*)"', page).group(1)
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    _, start, script = scripts_of(page)
    directives = dict(part.strip().split(" ", 1) for part in policy.split(";"))
    scripts = f"'{source_hash(start)}' '{source_hash(script)}' 'wasm-unsafe-eval'"
    assert directives["script-src"] == scripts, f"script-src: {directives['script-src']}"
    assert directives["style-src"] == f"'{source_hash(style)}'", "style-src is not the style's"
