"""Makes the web page: one HTML file holding its style, the program's module
and the page's two scripts, which run the module, with a
Content-Security-Policy that lets exactly those run and forbids every
connection, so that the page works offline and sends nothing anywhere. The
module is deflated (zlib's format, at its best compression) and then written
in base64: the page's script (script/loading.mjs) inflates it with the
browser's own DecompressionStream, and the page is half the size that the
module as it is would make it.

Each of the two scripts comes as one, its modules (script/*.mjs) bundled and
minified by the closure compiler: the first starts the module and its first
run (script/start.mjs), the second is the rest of the page (script/main.mjs).

Usage: make_page.py --version VERSION --wasm MODULE_WASM PAGE_HTML PAGE_CSS
                    START_JS PAGE_JS OUTPUT
"""

import argparse
import base64
import hashlib
import re
import zlib


def read(path):
    with open(path, encoding="utf-8") as file:
        return file.read()


def source_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--wasm", required=True, help="the module that emcc made")
    parser.add_argument("html")
    parser.add_argument("css")
    parser.add_argument("start_js")
    parser.add_argument("js")
    parser.add_argument("output")
    arguments = parser.parse_args()

    style = read(arguments.css)
    scripts = {"@START_SCRIPT@": read(arguments.start_js), "@PAGE_SCRIPT@": read(arguments.js)}
    with open(arguments.wasm, "rb") as file:
        module_code = base64.b64encode(zlib.compress(file.read(), 9)).decode("ascii")
    for script in scripts.values():
        if "</script" in script.lower():
            raise SystemExit("make_page.py: a script would end its script element early")
    # The module is compiled from the page's own bytes ('wasm-unsafe-eval'),
    # never fetched; default-src 'none' forbids every request, connections,
    # images, fonts and frames among them.
    policy = "; ".join(
        [
            "default-src 'none'",
            f"script-src {' '.join(map(source_hash, scripts.values()))} 'wasm-unsafe-eval'",
            f"style-src {source_hash(style)}",
            "img-src data:",  # the empty icon, so that the browser asks for no other
            "base-uri 'none'",
            "form-action 'none'",
        ]
    )
    page = read(arguments.html)
    texts = {
        "@CONTENT_SECURITY_POLICY@": policy,
        "@VERSION@": arguments.version,
        "@STYLE@": style,
        "@MODULE_CODE@": module_code,
        **scripts,
    }
    for placeholder in texts:
        if placeholder not in page:
            raise SystemExit(f"make_page.py: {arguments.html} has no {placeholder}")
    # In one pass, so that a text put in is never searched for the others: a
    # script may well hold "@PAGE_SCRIPT@", and its hash must stay its own.
    placeholders = re.compile("|".join(re.escape(placeholder) for placeholder in texts))
    page = placeholders.sub(lambda found: texts[found.group(0)], page)
    with open(arguments.output, "w", encoding="utf-8", newline="\n") as file:
        file.write(page)


if __name__ == "__main__":
    main()
