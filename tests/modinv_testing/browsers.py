"""How the page's tests, the package check and the benchmark start each
browser engine and drive the web page in it: Chromium and WebKitGTK's
MiniBrowser through Selenium, Firefox through firefox_driver.mjs
(puppeteer-core); the page's screen, entry line and what it states; a web
server on this machine's loopback that notes every request; and the record
that the page's tests leave of a page they passed, which the package check
reads so as not to test the same bytes twice.

Each engine is found as its variables say, or on PATH: CHROMIUM and
CHROMEDRIVER; MINIBROWSER and WEBKITWEBDRIVER, which need an X display
(xvfb-run); FIREFOX, with node and tests/node_modules (npm ci --prefix tests)
for firefox_driver.mjs.
"""

import glob
import hashlib
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import threading
import time

TESTS = pathlib.Path(__file__).resolve().parent.parent
PATIENCE = 20.0  # seconds for the page or the program to get to its next read
LONGEST_TYPED = 200  # characters of an entry typed key by key; a longer one is put in at once


# The engines.


class Selenium:
    """What the engines that Selenium drives share."""

    @staticmethod
    def press_ctrl_d(browser):
        """Ctrl-D typed wherever the focus is, not into an element."""
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys

        ActionChains(browser).key_down(Keys.CONTROL).send_keys("d").key_up(Keys.CONTROL).perform()

    @staticmethod
    def press(browser, keys):
        """Keys typed wherever the focus is."""
        from selenium.webdriver.common.action_chains import ActionChains

        ActionChains(browser).send_keys(keys).perform()


class Chromium(Selenium):
    """Headless Chromium through ChromeDriver, whose logs show every request
    the page makes and every message on its console."""

    name = "Chromium"
    id = "chromium"

    @staticmethod
    def start():
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        options = webdriver.ChromeOptions()
        options.binary_location = os.environ.get("CHROMIUM") or shutil.which("chromium")
        # No background requests of the browser's own, which would be counted
        # as the page's; Chromium refuses to start as root without --no-sandbox.
        for argument in (
            "--headless=new",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-default-apps",
        ):
            options.add_argument(argument)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        driver = os.environ.get("CHROMEDRIVER") or shutil.which("chromedriver")
        return webdriver.Chrome(service=Service(driver), options=options)

    @staticmethod
    def requests_made(browser):
        """Every URL the browser asked for since the last call."""
        urls = []
        for entry in browser.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    @staticmethod
    def console(browser):
        return [entry["message"] for entry in browser.get_log("browser")]

    @staticmethod
    def before_each_page(browser, source):
        """Runs `source` before the scripts of each page loaded from now on;
        what stops it, for stop_before_each_page."""
        return browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})[
            "identifier"
        ]

    @staticmethod
    def stop_before_each_page(browser, script):
        browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})


class WebKit(Selenium):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, on an X display of
    its own (xvfb-run). Its driver keeps no log of requests or of the
    console: the page's own list of the resources it loaded stands in for
    the first, and the test server's log for both."""

    name = "WebKit"
    id = "webkit"

    @staticmethod
    def start():
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options

        options = Options()
        options.binary_location = WebKit.minibrowser()
        options.add_argument("--automation")
        driver = os.environ.get("WEBKITWEBDRIVER") or shutil.which("WebKitWebDriver")
        return webdriver.WebKitGTK(executable_path=driver, options=options)

    @staticmethod
    def minibrowser():
        """Where Debian's webkit2gtk-driver puts MiniBrowser, off PATH."""
        found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser"))
        return (
            os.environ.get("MINIBROWSER") or shutil.which("MiniBrowser") or next(iter(found), None)
        )

    @staticmethod
    def requests_made(browser):
        return browser.execute_script(
            "return performance.getEntriesByType('resource').map(entry => entry.name);"
        )

    @staticmethod
    def console(browser):
        return []

    @staticmethod
    def before_each_page(browser, source):
        """WebKitWebDriver runs no script before a page's own."""
        return None


class DriverError(Exception):
    """What firefox_driver.mjs answered for a request that failed."""


class FirefoxElement:
    """An element of the page, found by its id, as Selenium's WebElement is
    used here."""

    def __init__(self, browser, element_id):
        self.browser, self.id = browser, element_id

    @property
    def text(self):
        return self.browser.execute_script("return arguments[0].innerText;", self)

    def get_attribute(self, name):
        # As Selenium's: the property where the element has one, else the attribute.
        return self.browser.execute_script(
            "const [element, name] = arguments;"
            "return name in element ? element[name] : element.getAttribute(name);",
            self,
            name,
        )

    def send_keys(self, keys):
        self.browser.request("type", id=self.id, keys=keys)

    def click(self):
        self.browser.request("click", id=self.id)


class FirefoxBrowser:
    """Firefox through tests/firefox_driver.mjs (puppeteer-core over
    WebDriver BiDi), with the part of Selenium's WebDriver that these tests
    use."""

    def __init__(self, firefox):
        script = TESTS / "firefox_driver.mjs"
        self.driver = subprocess.Popen(
            ["node", str(script), firefox],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
            cwd=script.parent,
        )
        self.capabilities = {"browserName": "firefox", "browserVersion": self.request("version")}

    def request(self, op, **fields):
        self.driver.stdin.write(json.dumps({"op": op, **fields}) + "\n")
        self.driver.stdin.flush()
        line = self.driver.stdout.readline()
        if not line:
            raise DriverError(f"firefox_driver.mjs ended, at {op}")
        answer = json.loads(line)
        if "error" in answer:
            raise DriverError(f"{op}: {answer['error']}")
        return answer["value"]

    def get(self, url):
        self.request("get", url=url)

    def refresh(self):
        self.request("reload")

    def set_window_size(self, width, height):
        self.request("viewport", width=width, height=height)

    @property
    def current_url(self):
        return self.request("url")

    def find_element(self, _by, element_id):
        return FirefoxElement(self, element_id)

    @staticmethod
    def argument(value):
        if isinstance(value, FirefoxElement):
            return f"document.getElementById({json.dumps(value.id)})"
        return json.dumps(value)

    def execute_script(self, script, *arguments):
        values = ", ".join(map(self.argument, arguments))
        return self.request("evaluate", expression=f"(function () {{ {script} }})({values})")

    def execute_async_script(self, script, *arguments):
        values = "".join(self.argument(value) + ", " for value in arguments)
        return self.request(
            "evaluate",
            expression=f"new Promise(done => (function () {{ {script} }})({values}done))",
        )

    def quit(self):
        try:
            self.request("quit")
        except DriverError:
            pass
        self.driver.wait(timeout=PATIENCE)


class Firefox:
    """Debian's Firefox ESR, headless, through firefox_driver.mjs: Debian has
    no geckodriver, which Selenium would need, and puppeteer-core (npm,
    tests/package-lock.json) drives Firefox over WebDriver BiDi. Its
    requests and console are the page's own, as puppeteer reports them."""

    name = "Firefox"
    id = "firefox"

    @staticmethod
    def start():
        return FirefoxBrowser(os.environ.get("FIREFOX") or shutil.which("firefox-esr"))

    @staticmethod
    def requests_made(browser):
        return browser.request("requests")

    @staticmethod
    def console(browser):
        return browser.request("console")

    @staticmethod
    def before_each_page(browser, source):
        return browser.request("preload", source=source)

    @staticmethod
    def stop_before_each_page(browser, script):
        browser.request("unpreload", script=script)

    @staticmethod
    def press_ctrl_d(browser):
        from selenium.webdriver.common.keys import Keys

        browser.request("press", keys=Keys.CONTROL + "d" + Keys.NULL)

    @staticmethod
    def press(browser, keys):
        browser.request("press", keys=keys)


# Each engine by the name that the tests' --engine option and the package
# check give it.
ENGINES = {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}


# The page.


class Page:
    def __init__(self, browser, url):
        from selenium.webdriver.common.by import By

        self.browser = browser
        browser.get(url)
        self.screen = browser.find_element(By.ID, "screen")
        self.entry = browser.find_element(By.ID, "entry")
        self.status = browser.find_element(By.ID, "status")
        self.run_again = browser.find_element(By.ID, "run-again")
        self.end_input = browser.find_element(By.ID, "end-input")

    def ended(self):
        return bool(self.status.text)

    def waits_or_ended(self):
        """True once the program waits for an entry; False once the run has ended."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            if self.ended():
                return False
            if self.screen.get_attribute("aria-busy") == "false":
                return True
            time.sleep(0.01)
        raise AssertionError(f"the page neither waited nor ended; it shows {self.shown()!r}")

    def type(self, entry):
        """Types one entry: a line and Enter, text and Ctrl-D, or Ctrl-D alone
        (None). A long one is put in the entry at once, and only its Enter or
        Ctrl-D typed: key by key, 10,000 characters take WebKit minutes."""
        from selenium.webdriver.common.keys import Keys

        text = (entry or "").removesuffix("\n")
        if len(text) > LONGEST_TYPED:
            self.browser.execute_script("arguments[0].value = arguments[1];", self.entry, text)
            text = ""
        if entry is None or not entry.endswith("\n"):
            self.entry.send_keys(text + Keys.CONTROL + "d" + Keys.NULL)
        else:
            self.entry.send_keys(text + Keys.ENTER)

    def paste(self, text):
        """A paste of `text` where the entry's caret is. The data is set once
        the event is made: some engines copy a DataTransfer given to it."""
        self.browser.execute_script(
            "const paste = new ClipboardEvent('paste',"
            " {clipboardData: new DataTransfer(), bubbles: true, cancelable: true});"
            "paste.clipboardData.setData('text/plain', arguments[1]);"
            "arguments[0].dispatchEvent(paste);",
            self.entry,
            text,
        )

    def shown(self):
        return self.screen.get_attribute("textContent")

    def exit_status(self):
        deadline = time.monotonic() + PATIENCE
        while not self.ended():
            if time.monotonic() > deadline:
                raise AssertionError(f"the run did not end; the page shows {self.shown()!r}")
            time.sleep(0.01)
        return int(re.search(r"exit status (\d+)", self.status.text).group(1))

    def steps(self):
        """The steps shown beside the screen: each row's cells, and the
        sentence under them, the rows marked as the greatest common
        divisor's, and whether they are open; None while they are hidden."""
        return self.browser.execute_script(
            "const steps = document.getElementById('steps');"
            "if (steps.hidden) return null;"
            "const rows = Array.from(steps.querySelectorAll('tbody tr'));"
            "return [rows.map(row => Array.from(row.cells, cell => cell.textContent)),"
            " document.getElementById('steps-result').textContent,"
            " rows.flatMap((row, index) => row.classList.contains('divisor') ? [index] : []),"
            " document.getElementById('steps-details').open];"
        )

    def findings(self):
        """What the run found, in words: the reduction (None while hidden),
        the answer, and the link to the pair; None while hidden."""
        return self.browser.execute_script(
            "if (document.getElementById('findings').hidden) return null;"
            "const reduction = document.getElementById('findings-reduction');"
            "return [reduction.hidden ? null : reduction.textContent,"
            " document.getElementById('findings-answer').textContent,"
            " document.getElementById('run-link').getAttribute('href')];"
        )

    def back_substitution(self):
        """The back-substitution's lines, and the sentence after them (None
        where there is none)."""
        return self.browser.execute_script(
            "const end = document.getElementById('steps-back-substitution-end');"
            "return [Array.from(document.querySelectorAll('#steps-back-substitution li'),"
            " line => line.textContent), end && end.textContent];"
        )

    def shows(self, text):
        """Waits until the screen shows `text`."""
        deadline = time.monotonic() + PATIENCE
        while text not in self.shown():
            if time.monotonic() > deadline:
                raise AssertionError(f"the screen never showed {text!r}: {self.shown()!r}")
            time.sleep(0.01)

    def mark_screen(self):
        """Marks what the screen shows now, for started_afresh."""
        self.browser.execute_script(
            "document.getElementById('screen').firstChild.dataset.seen = 1;"
        )

    def started_afresh(self):
        """Waits for a run other than the marked one, whose screen is drawn
        anew, and then for its first wait or its end."""
        deadline = time.monotonic() + PATIENCE
        while self.browser.execute_script(
            "const first = document.getElementById('screen').firstChild;"
            "return !first || first.dataset.seen === '1';"
        ):
            if time.monotonic() > deadline:
                raise AssertionError("no new run started")
            time.sleep(0.01)
        return self.waits_or_ended()

    def opened_on(self, url, modulus, integer):
        """The page opened afresh on the link to a pair."""
        self.browser.get(f"{url}#modulus={modulus}&integer={integer}")
        self.browser.refresh()
        return Page(self.browser, self.browser.current_url)

    def focused(self):
        return self.browser.execute_script("return document.activeElement.id;")


def typed_entries(text):
    """What a person types to give `text`: each line with Enter, a last line
    without its newline with Ctrl-D, then Ctrl-D for the end of the input
    (None)."""
    lines = text.split("\n")
    entries = [line + "\n" for line in lines[:-1]]
    if lines[-1]:
        entries.append(lines[-1])
    return entries + [None]


def page_screen(page, entries):
    """Each entry typed once the page waits for it; the screen and the exit status."""
    for entry in entries:
        if not page.waits_or_ended():
            break
        page.type(entry)
    return page.shown(), page.exit_status()


def run_dialogues(engine, page_path, inputs):
    """Each input typed line by line into a run of its own of the page, Run
    again between them: each run's [screen, exit status]."""
    browser = engine.start()
    try:
        page = Page(browser, pathlib.Path(page_path).resolve().as_uri())
        results = []
        for number, text in enumerate(inputs):
            if number:
                page.run_again.click()
            results.append(list(page_screen(page, typed_entries(text))))
        return results
    finally:
        browser.quit()


class PageServer:
    """The page's folder served on this machine's loopback, every request noted."""

    def __init__(self, folder):
        requested = self.requested = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *arguments, **keywords):
                super().__init__(*arguments, directory=folder, **keywords)

            def log_message(self, *arguments):
                requested.append(self.path)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, name):
        return f"http://127.0.0.1:{self.server.server_port}/{name}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# What the page's tests leave of a page that passed them in an engine: a
# record that those very bytes passed these very tests, which the package
# check reads so as not to test the same page twice.

RECORDS = "page-tested"  # the folder of records, in the build folder of ctest's run
GROUPS = ("transcripts", "behaviour")  # the tests' markers, each a ctest entry per engine
# The files of tests/ that the page's tests are: a change to any makes every
# record of them another test's.
TESTED_BY = (
    "test_page.py",
    "conftest.py",
    "firefox_driver.mjs",
    "package-lock.json",
    "modinv_testing/*.py",
    "transcripts/*.case",
)


def sha256_of(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def tests_digest(tests=TESTS):
    """One SHA-256 over every file of the page's tests, each by its name."""
    digest = hashlib.sha256()
    for pattern in TESTED_BY:
        for path in sorted(tests.glob(pattern)):
            digest.update(f"{path.relative_to(tests)}\0{sha256_of(path)}\n".encode())
    return digest.hexdigest()


def record_path(folder, engine_id, group):
    """GROUP is one of GROUPS, or "all" for a run of every group at once."""
    return pathlib.Path(folder) / f"{engine_id}.{group}.json"


def write_record(folder, page_sha256, engine_id, group, tests_run):
    path = record_path(folder, engine_id, group)
    path.parent.mkdir(parents=True, exist_ok=True)
    record = {
        "page": page_sha256,
        "tests": tests_digest(),
        "engine": engine_id,
        "group": group,
        "tests run": tests_run,
    }
    path.write_text(json.dumps(record, indent=1) + "\n")
    return path


def record_of(page_path, engine_id, group, folders):
    """The record, in one of those folders, that this page's very bytes
    passed the page's tests of this source tree in that engine and group
    (alone, or with every group at once); None where there is none."""
    wanted = {"page": sha256_of(page_path), "tests": tests_digest(), "engine": engine_id}
    for folder in folders:
        for recorded_group in (group, "all"):
            path = record_path(folder, engine_id, recorded_group)
            try:
                record = json.loads(path.read_text())
            except (OSError, ValueError):
                continue
            if record.get("group") == recorded_group and all(
                record.get(name) == value for name, value in wanted.items()
            ):
                return path
    return None
