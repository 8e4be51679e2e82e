"""Times web pages from navigation to the greeting on their screen, side by
side with the load of a blank page from the same folder, in each browser
engine that the page's tests drive (Chromium, WebKit, Firefox). In each engine,
every page and the blank one are first loaded WARMUP times, which are not
counted, so that each engine has started its caches and compilers for
them; then ROUNDS rounds, each loading every page and the blank one once,
in an order shuffled anew for each round, so that no page is always first
or always after the same other. It prints each page's median time, its
range and its ratio to the blank page's median, and its mean and the ratio
of the means. A figure for a person to read, never a check.

Usage: page_load.py [--rounds N] [--warmup N] [--engine NAME]... PAGE...
       (10 rounds and 3 warm-up loads; every engine unless --engine names some)
Run it with PYTHONPATH=tests, for the tests' way to start each engine
(modinv_testing.browsers), and under xvfb-run for WebKit. The greeting's time is each page's own
mark, "modinv-greeting", on its clock, whose 0 is the navigation; the blank
page's is its load event's end.
"""

import argparse
import os
import pathlib
import random
import statistics
import sys
import tempfile
import time

from modinv_testing.browsers import ENGINES

BLANK_LOADED = "performance.getEntriesByType('navigation')[0].loadEventEnd || null"
GREETING = "(performance.getEntriesByName('modinv-greeting')[0] || {}).startTime || null"


def wait_for(browser, expression):
    deadline = time.monotonic() + 20
    while (value := browser.execute_script(f"return {expression};")) is None:
        if time.monotonic() > deadline:
            raise SystemExit(f"page_load.py: {expression} never came")
        time.sleep(0.005)
    return value


def load(browser, page, expression):
    browser.get(page.as_uri())
    return wait_for(browser, expression)


def measure(engine, pages, blank, rounds, warmup):
    """Each page's times, and the blank page's under None."""
    loads = [(None, blank, BLANK_LOADED)] + [(page, page, GREETING) for page in pages]
    times = {name: [] for name, _, _ in loads}
    browser = engine.start()
    try:
        version = f"{browser.capabilities['browserName']} {browser.capabilities['browserVersion']}"
        for _ in range(warmup):
            for _, page, expression in loads:
                load(browser, page, expression)
        for _ in range(rounds):
            order = random.sample(loads, len(loads))
            for name, page, expression in order:
                times[name].append(load(browser, page, expression))
    finally:
        browser.quit()
    return version, times


def report(engine, version, times, rounds):
    """Each page's median and its ratio to the blank page's, and the same of
    the means: where an engine's clock counts whole milliseconds (WebKit's),
    a median of a few milliseconds is one tick or the next, and the ratio of
    the means, to which every load adds, moves less from run to run."""
    print(f"{engine.name}: {version}")
    blank_median = statistics.median(times[None])
    blank_mean = statistics.mean(times[None])
    for name, values in times.items():
        label = "blank page, loaded" if name is None else f"{name} ({os.path.getsize(name)} bytes)"
        median, mean = statistics.median(values), statistics.mean(values)
        print(
            f"  {label}: median {median:.1f} ms of {rounds}"
            f" ({min(values):.1f} to {max(values):.1f}), ratio {median / blank_median:.2f};"
            f" mean {mean:.2f} ms, ratio {mean / blank_mean:.2f}"
        )


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--engine", action="append", choices=ENGINES)
    parser.add_argument("pages", nargs="+", type=pathlib.Path, metavar="PAGE")
    arguments = parser.parse_args()
    pages = [page.resolve() for page in arguments.pages]
    engines = [ENGINES[name] for name in arguments.engine or ENGINES]
    # The blank page beside the first, so that each is read from the same disk.
    with tempfile.TemporaryDirectory(dir=pages[0].parent) as folder:
        blank = pathlib.Path(folder) / "blank.html"
        blank.write_text("<!DOCTYPE html><html lang=en><title>blank</title></html>\n")
        for engine in engines:
            version, times = measure(engine, pages, blank, arguments.rounds, arguments.warmup)
            report(engine, version, times, arguments.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
