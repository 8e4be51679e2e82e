"""Times the web page from navigation to the greeting on its screen, side by
side with the load of a blank page from the same folder, in each browser
engine that page_test.py drives: the two are loaded in turn, ROUNDS times
each, and the medians and their ratio printed for each engine. A figure for a
person to read, never a check.

Usage: page_load.py PAGE [ROUNDS] [ENGINE...]   (10 rounds, every engine, unless given)
The engines are page_test.py's (chromium, webkit); run it under xvfb-run for
WebKit. The greeting's time is the page's own mark, "modinv-greeting", on its
clock, whose 0 is the navigation.
"""

import os
import pathlib
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
import page_test  # noqa: E402  (the tests' way to start each engine)


def wait_for(browser, expression):
    deadline = time.monotonic() + 20
    while (value := browser.execute_script(f"return {expression};")) is None:
        if time.monotonic() > deadline:
            raise SystemExit(f"page_load.py: {expression} never came")
        time.sleep(0.005)
    return value


def measure(engine, page, blank, rounds):
    browser = engine.start()
    try:
        version = f"{browser.capabilities['browserName']} {browser.capabilities['browserVersion']}"
        blank_times, page_times = [], []
        for _ in range(rounds):
            browser.get(blank.as_uri())
            blank_times.append(
                wait_for(
                    browser, "performance.getEntriesByType('navigation')[0].loadEventEnd || null"
                )
            )
            browser.get(page.as_uri())
            page_times.append(
                wait_for(
                    browser,
                    "(performance.getEntriesByName('modinv-greeting')[0] || {}).startTime"
                    " || null",
                )
            )
    finally:
        browser.quit()
    blank_median, page_median = statistics.median(blank_times), statistics.median(page_times)
    print(f"{engine.name}: {version}")
    print(
        f"  blank page, loaded:        median {blank_median:.1f} ms of {rounds}"
        f" ({min(blank_times):.1f} to {max(blank_times):.1f})"
    )
    print(
        f"  modinv's page, greeting:   median {page_median:.1f} ms of {rounds}"
        f" ({min(page_times):.1f} to {max(page_times):.1f})"
    )
    print(f"  ratio: {page_median / blank_median:.2f}")


def main():
    arguments = sys.argv[1:]
    if not arguments or (len(arguments) > 1 and not arguments[1].isdigit()):
        print(__doc__.strip())
        return 2
    page = pathlib.Path(arguments[0]).resolve()
    rounds = int(arguments[1]) if len(arguments) > 1 else 10
    engines = [page_test.ENGINES[name] for name in arguments[2:]] or page_test.ENGINES.values()
    with tempfile.TemporaryDirectory(dir=page.parent) as folder:
        blank = pathlib.Path(folder) / "blank.html"
        blank.write_text("<!DOCTYPE html><html lang=en><title>blank</title></html>\n")
        for engine in engines:
            measure(engine, page, blank, rounds)
    print(f"the page: {os.path.getsize(page)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
