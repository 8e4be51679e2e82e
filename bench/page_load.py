"""Times the web page from navigation to the greeting on its screen, side by
side with the load of a blank page from the same folder, in one headless
Chromium: the two are loaded in turn, ROUNDS times each, and the medians and
their ratio printed. A figure for a person to read, never a check.

Usage: page_load.py PAGE [ROUNDS]   (10 rounds unless given)
Chromium and ChromeDriver are found on PATH, or as CHROMIUM and CHROMEDRIVER
give them; Selenium is Debian's python3-selenium.
"""

import os
import pathlib
import statistics
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
from page_test import start_browser  # noqa: E402  (the tests' way to start Chromium)

GREETING = "Main(): This program obtains"

# Notes, on the page's own clock (0 is the navigation), when the greeting is
# first on the screen; it runs before any script of the page.
WATCH_FOR_GREETING = (
    """
new MutationObserver((changes, observer) => {
  const screen = document.getElementById("screen");
  if (screen && screen.textContent.includes(%r)) {
    window.greetingShownAt = performance.now();
    observer.disconnect();
  }
}).observe(document, {childList: true, subtree: true, characterData: true});
"""
    % GREETING
)


def wait_for(browser, expression):
    deadline = time.monotonic() + 20
    while (value := browser.execute_script(f"return {expression};")) is None:
        if time.monotonic() > deadline:
            raise SystemExit(f"page_load.py: {expression} never came")
        time.sleep(0.005)
    return value


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip())
        return 2
    page = pathlib.Path(sys.argv[1]).resolve()
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 10
    with tempfile.TemporaryDirectory(dir=page.parent) as folder:
        blank = pathlib.Path(folder) / "blank.html"
        blank.write_text("<!DOCTYPE html><html lang=en><title>blank</title></html>\n")
        browser = start_browser()
        try:
            browser.execute_cdp_cmd(
                "Page.addScriptToEvaluateOnNewDocument",
                {"source": "window.greetingShownAt = null;" + WATCH_FOR_GREETING},
            )
            print(f"{browser.capabilities['browserName']} {browser.capabilities['browserVersion']}")
            blank_times, page_times = [], []
            for _ in range(rounds):
                browser.get(blank.as_uri())
                blank_times.append(
                    wait_for(
                        browser,
                        "performance.getEntriesByType('navigation')[0].loadEventEnd || null",
                    )
                )
                browser.get(page.as_uri())
                page_times.append(wait_for(browser, "window.greetingShownAt"))
        finally:
            browser.quit()
    blank_median, page_median = statistics.median(blank_times), statistics.median(page_times)
    print(
        f"blank page, loaded:        median {blank_median:.1f} ms of {rounds}"
        f" ({min(blank_times):.1f} to {max(blank_times):.1f})"
    )
    print(
        f"modinv's page, greeting:   median {page_median:.1f} ms of {rounds}"
        f" ({min(page_times):.1f} to {max(page_times):.1f})"
    )
    print(f"ratio: {page_median / blank_median:.2f}")
    print(f"the page: {os.path.getsize(page)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
