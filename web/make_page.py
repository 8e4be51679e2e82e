"""Makes the web page: one HTML file holding its style, the program's module
and the page's own script, with a Content-Security-Policy that lets exactly
those run and forbids every connection, so that the page works offline and
sends nothing anywhere.

Usage: make_page.py --version VERSION --module MODULE_JS PAGE_HTML PAGE_CSS PAGE_JS OUTPUT
"""

import argparse
import base64
import hashlib


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def source_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--module", required=True, help="the module that emcc made")
    parser.add_argument("html")
    parser.add_argument("css")
    parser.add_argument("js")
    parser.add_argument("output")
    arguments = parser.parse_args()

    style, module, page_script = read(arguments.css), read(arguments.module), read(arguments.js)
    for name, text in (("module", module), ("script", page_script)):
        if "</script" in text.lower():
            raise SystemExit(f"make_page.py: the {name} would end its script element early")
    # The module is compiled from the page's own bytes ('wasm-unsafe-eval'),
    # never fetched; default-src 'none' forbids every request, connections,
    # images, fonts and frames among them.
    policy = "; ".join(
        [
            "default-src 'none'",
            f"script-src {source_hash(module)} {source_hash(page_script)} 'wasm-unsafe-eval'",
            f"style-src {source_hash(style)}",
            "img-src data:",  # the empty icon, so that the browser asks for no other
            "base-uri 'none'",
            "form-action 'none'",
        ]
    )
    page = read(arguments.html)
    for placeholder, text in (
        ("@CONTENT_SECURITY_POLICY@", policy),
        ("@VERSION@", arguments.version),
        ("@STYLE@", style),
        ("@MODULE_SCRIPT@", module),
        ("@PAGE_SCRIPT@", page_script),
    ):
        if placeholder not in page:
            raise SystemExit(f"make_page.py: {arguments.html} has no {placeholder}")
        page = page.replace(placeholder, text)
    with open(arguments.output, "w", encoding="utf-8", newline="\n") as file:
        file.write(page)


if __name__ == "__main__":
    main()
