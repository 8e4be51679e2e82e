"""Runs the web page in a browser engine and types into it as a person would,
each entry once the program waits for it, and compares its screen with what a
terminal shows for the same typing: the program itself, run here with the
same entries given one at a time, each once it waits to read, its output and
the entries echoed in order.

  transcripts  each transcript case whose input can be typed: its lines
               entered one by one, Ctrl-D where its input ends; the screen
               as the terminal's, and the exit status the case's; and, where
               the dialogue gave a result, the steps of the computation shown
               beside it, every row holding, that give the same result.
  behaviour    the end of the input by Ctrl-D, wherever the focus is, and by
               the page's button, whatever the entry holds; the end of a run
               in plain words; the focus and the entry line at the start and
               at the end; a run again without reloading, with nothing left
               over and the run before kept above it; pasted blocks of lines,
               with LF or CR LF, after text typed; the heading's version; a
               start without Uint8Array.fromBase64; the phone's layout and
               a desktop's; every sentence of what a run found, whole, and
               the back-substitution, against Python's arithmetic; the form,
               refused values marked on their fields; links as typed, the
               run's link, a run stopped by an example; every earlier run
               kept whole and labelled, the answer announced, keys after the
               end answered, the history cleared, axe-core after several
               runs; no request beyond the page itself, no cookie and nothing
               stored, from file:// and from a web server on this machine.

  dialogues    for the package check: each input of a JSON list read from
               standard input, typed line by line into a run of its own (Run
               again between them); prints a JSON list of [screen, status].

Usage: page_test.py [--engine chromium|webkit|firefox] transcripts PAGE PROGRAM CASE_FILE...
       page_test.py [--engine chromium|webkit|firefox] behaviour PAGE PROGRAM
       page_test.py [--engine chromium|webkit|firefox] dialogues PAGE < INPUTS.json
PAGE is the HTML file; PROGRAM the console program, run on this machine for
what the terminal shows. The engine is Chromium unless --engine says which:
Chromium and ChromeDriver are found on PATH, or as CHROMIUM and CHROMEDRIVER
give them; WebKitGTK's MiniBrowser and WebKitWebDriver, which need an X
display (run it under xvfb-run), as MINIBROWSER and WEBKITWEBDRIVER give them,
or on PATH; Firefox ESR as FIREFOX gives it, or on PATH, with node and
tests/node_modules (npm ci --prefix tests) for firefox_driver.mjs.
"""

import fcntl
import glob
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import threading
import time

from modinv_testing.transcripts import read_case

PATIENCE = 20.0  # seconds for the page or the program to get to its next read
LONGEST_TYPED = 200  # characters of an entry typed key by key; a longer one is put in at once


# What a terminal shows.


def read_syscall_of_cat():
    """What /proc/PID/syscall begins with while a program waits to read an empty pipe."""
    cat = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            words = pathlib.Path(f"/proc/{cat.pid}/syscall").read_text().split()
            if len(words) > 1 and words[1] == "0x0" and process_state(cat.pid) == "S":
                return words[0]
            time.sleep(0.01)
        raise AssertionError("cat never waited to read its standard input")
    finally:
        cat.kill()
        cat.wait()


def process_state(pid):
    return pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0]


class Terminal:
    """The program with its standard output and error on one pipe, as on a
    terminal, and each entry given only once it waits to read."""

    def __init__(self, program, read_syscall):
        self.read_syscall = read_syscall
        self.process = subprocess.Popen(
            program, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT
        )
        descriptor = self.process.stdout.fileno()
        fcntl.fcntl(
            descriptor, fcntl.F_SETFL, fcntl.fcntl(descriptor, fcntl.F_GETFL) | os.O_NONBLOCK
        )
        self.screen = b""

    def drain(self):
        while chunk := self.process.stdout.read():
            self.screen += chunk

    def waits_or_ended(self):
        """True once the program waits to read its input; False once it has ended."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            self.drain()
            if self.process.poll() is not None:
                return False
            try:
                words = pathlib.Path(f"/proc/{self.process.pid}/syscall").read_text().split()
                if (
                    words[:2] == [self.read_syscall, "0x0"]
                    and process_state(self.process.pid) == "S"
                ):
                    self.drain()
                    return True
            except (OSError, IndexError):
                pass
            time.sleep(0.002)
        raise AssertionError("the program neither read nor ended")

    def enter(self, entry):
        if entry is None:
            self.process.stdin.close()
        else:
            self.process.stdin.write(entry.encode())
            self.process.stdin.flush()
            self.screen += entry.encode()

    def finish(self):
        status = self.process.wait(timeout=PATIENCE)
        self.drain()
        return self.screen.decode("utf-8", "replace"), status


def typed_entries(text):
    """What a person types to give `text`: each line with Enter, a last line
    without its newline with Ctrl-D, then Ctrl-D for the end of the input
    (None)."""
    lines = text.split("\n")
    entries = [line + "\n" for line in lines[:-1]]
    if lines[-1]:
        entries.append(lines[-1])
    return entries + [None]


def terminal_screen(program, read_syscall, entries):
    terminal = Terminal(program, read_syscall)
    for entry in entries:
        if not terminal.waits_or_ended():
            break
        terminal.enter(entry)
    if terminal.process.stdin and not terminal.process.stdin.closed:
        terminal.process.stdin.close()
    return terminal.finish()


def typeable(text):
    return all(character == "\n" or " " <= character <= "~" for character in text)


# The page.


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
        script = pathlib.Path(__file__).resolve().parent / "firefox_driver.mjs"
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


ENGINES = {"chromium": Chromium, "webkit": WebKit, "firefox": Firefox}
ENGINE = Chromium  # as --engine chooses


def start_browser():
    return ENGINE.start()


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


def page_screen(page, entries):
    for entry in entries:
        if not page.waits_or_ended():
            break
        page.type(entry)
    return page.shown(), page.exit_status()


RESULT_LINE = re.compile(
    r"^Main\(\): The calculated multiplicative inverse of the number is: (.*)\.$"
)


def expect_steps_as_the_result(what, screen, steps):
    """The steps beside a screen that gave a result: the modulus and the
    integer first, then each division, every remainder the modulus times s
    plus the integer times t, down to 0; the last remainder before 0 is the
    greatest common divisor, and the inverse that its t gives is the one
    that the dialogue printed. No result, no steps."""
    results = [found.group(1) for found in map(RESULT_LINE.match, screen.splitlines()) if found]
    if not results:
        if steps is not None:
            raise AssertionError(f"{what}: steps shown with no result: {steps}")
        return
    if steps is None:
        raise AssertionError(f"{what}: no steps beside the result {results[0]}")
    cells, sentence, marked, opened = steps
    rows = [[int(cell or 0) for cell in row[1:5]] for row in cells]
    modulus, integer = rows[0][1], rows[1][1]
    for number, (quotient, remainder, s, t) in enumerate(rows):
        label = "start" if number < 2 else str(number - 1)
        if cells[number][0] != label:
            raise AssertionError(f"{what}: row {number} is numbered {cells[number][0]!r}")
        if remainder != modulus * s + integer * t:
            raise AssertionError(f"{what}: row {number} does not hold: {cells[number]}")
        if number >= 2 and rows[number - 2][1] != quotient * rows[number - 1][1] + remainder:
            raise AssertionError(f"{what}: row {number} is no division: {cells[number]}")
        # Each division written as a student writes it, in Python's numbers.
        division = f"{rows[number - 2][1]} = {quotient} \u00d7 {rows[number - 1][1]} + {remainder}"
        if number >= 2 and not cells[number][5].startswith(division):
            raise AssertionError(f"{what}: row {number} reads {cells[number][5]!r}, not {division}")
    if rows[-1][1] != 0 or any(row[1] == 0 for row in rows[:-1]):
        raise AssertionError(f"{what}: the remainders do not end at the first 0: {cells}")
    divisor, s, t = rows[-2][1], rows[-2][2], rows[-2][3]
    if marked != [len(rows) - 2] or "greatest common divisor" not in cells[-2][5]:
        raise AssertionError(f"{what}: the rows marked as the divisor's: {marked}, {cells[-2]}")
    if not opened:
        raise AssertionError(f"{what}: the steps are collapsed on a wide window")

    def written(number):
        return f"({number})" if number < 0 else f"{number}"

    if divisor == 1 and modulus > 1:
        said = f"{modulus} \u00d7 {written(s)} + {integer} \u00d7 {written(t)} = 1"
        if said not in sentence:
            raise AssertionError(f"{what}: the sentence {sentence!r} does not say {said}")
        inverse = str(t % modulus)
        if results[0] != inverse or not sentence.endswith(f" {inverse}."):
            raise AssertionError(
                f"{what}: the steps give {inverse} ({sentence!r}), the dialogue {results[0]}"
            )
    elif results[0] != "invalid (zero returned)" or "no inverse" not in sentence:
        raise AssertionError(f"{what}: the steps say {sentence!r}, the dialogue {results[0]}")


def expect_same(what, page_result, terminal_result):
    if page_result != terminal_result:
        raise AssertionError(
            f"{what}:\n  page:     {page_result!r}\n  terminal: {terminal_result!r}"
        )


def check_transcripts(page_url, program, case_paths):
    read_syscall = read_syscall_of_cat()
    browser = start_browser()
    failures = left_out = 0
    try:
        for path in case_paths:
            name = pathlib.Path(path).stem
            case = read_case(path)
            text = case["stdin"].decode("utf-8", "replace")
            if not typeable(case["stdin"].decode("latin-1")):
                print(f"left out: {name}: its input has a byte that cannot be typed")
                left_out += 1
                continue
            entries = typed_entries(text)
            expected = terminal_screen(program, read_syscall, entries)
            try:
                page = Page(browser, page_url)
                expect_same(name, page_screen(page, entries), expected)
                expect_steps_as_the_result(name, expected[0], page.steps())
                if expected[1] != case["status"]:
                    raise AssertionError(
                        f"{name}: exit status {expected[1]}, the case says" f" {case['status']}"
                    )
                print(f"ok: {name}")
            except AssertionError as error:
                print(f"FAILED: {error}")
                failures += 1
    finally:
        browser.quit()
    print(f"{len(case_paths) - left_out - failures} passed, {failures} failed, {left_out} skipped")
    return 1 if failures else 0


# The behaviours beyond the transcripts, each a function of the page, the
# browser and the terminal's screen for given entries.

WORKED_EXAMPLE = ["26\n", "-19\n", "\n"]


def ends_the_input_with_ctrl_d(page, terminal):
    entries = ["26\n", None]
    expect_same("Ctrl-D after the modulus", page_screen(page, entries), terminal(entries))
    set_apart = page.browser.execute_script(
        "return Array.from(document.querySelectorAll('#screen .error'), e => e.textContent);"
    )
    if set_apart != ["Main(): The input ended before the number was entered.\n"]:
        raise AssertionError(f"standard error, set apart on the screen: {set_apart}")


def ends_the_input_with_ctrl_d_wherever_the_focus_is(page, terminal):
    from selenium.webdriver.common.keys import Keys

    page.waits_or_ended()
    page.entry.send_keys("26" + Keys.ENTER)
    page.waits_or_ended()
    # Text sent without Enter: the run goes on, and the focus is the entry's.
    page.entry.send_keys("1")
    page.screen.click()
    ENGINE.press_ctrl_d(page.browser)
    page.waits_or_ended()
    if page.focused() != "entry":
        raise AssertionError(f"after Ctrl-D the focus is on {page.focused()!r}, not the entry")
    page.screen.click()
    ENGINE.press_ctrl_d(page.browser)
    expect_same(
        "Ctrl-D with the focus on the screen",
        (page.shown(), page.exit_status()),
        terminal(["26\n", "1", None]),
    )


def ends_the_input_with_ctrl_shift_d(page, terminal):
    """Ctrl-D with Shift held, or Caps Lock on: the key is D, not d."""
    from selenium.webdriver.common.keys import Keys

    page.waits_or_ended()
    page.entry.send_keys("26" + Keys.ENTER)
    page.waits_or_ended()
    page.entry.send_keys(Keys.CONTROL + Keys.SHIFT + "d" + Keys.NULL)
    expect_same("Ctrl+Shift+D", (page.shown(), page.exit_status()), terminal(["26\n", None]))


def ends_the_input_with_its_button_whatever_the_entry_holds(page, terminal):
    for entries, typed in ((["26\n", None], ""), (["2", None], "2")):
        page = Page(page.browser, page.browser.current_url)
        page.waits_or_ended()
        if entries[0].endswith("\n"):
            page.type(entries[0])
            page.waits_or_ended()
        if typed:
            page.entry.send_keys(typed)
        page.end_input.click()
        expect_same(
            f"the button after {typed!r}", (page.shown(), page.exit_status()), terminal(entries)
        )


# How a run's end is said, by its exit status: words first, the number after.
ENDINGS = {
    0: "modinv has finished: its answer is above. (exit status 0)",
    1: "The input ended before a number was entered. (exit status 1)",
}


def says_the_end_in_plain_words_and_hands_over_the_focus(page, terminal):
    for entries, exit_status in ((WORKED_EXAMPLE, 0), (["26\n", None], 1)):
        page = Page(page.browser, page.browser.current_url)
        page.waits_or_ended()
        if page.focused() != "entry":
            raise AssertionError(f"at the start the focus is on {page.focused()!r}, not the entry")
        page_screen(page, entries)
        if page.status.text != ENDINGS[exit_status]:
            raise AssertionError(
                f"the end of a run with status {exit_status}: {page.status.text!r}"
            )
        if page.focused() != "run-again":
            raise AssertionError(f"at the end the focus is on {page.focused()!r}, not Run again")
        enabled = page.browser.execute_script(
            "return Array.from(document.querySelectorAll('#entry-line input, #entry-line button'))"
            ".filter(control => !control.disabled).map(control => control.id);"
        )
        if enabled:
            raise AssertionError(f"the entry line still takes input at the end: {enabled}")


def runs_again_without_reloading(page, terminal):
    # Pasted lines beyond what the run reads must not reach the next run.
    pasted = "7\n0\n3\n\n9\n"
    page.waits_or_ended()
    page.paste(pasted)
    first = (page.shown(), page.exit_status())
    page.browser.execute_script("window.notReloaded = true;")
    page.run_again.click()
    page.waits_or_ended()
    waiting, left = page.shown(), page.entry.get_attribute("value")
    if waiting.count("Enter the modulus") != 1 or not waiting.endswith(": ") or left:
        raise AssertionError(
            f"the run again did not wait for its first entry: {waiting!r} {left!r}"
        )
    second = page_screen(page, WORKED_EXAMPLE)
    expect_same("the first run", first, terminal(["7\n", "0\n", "3\n", "\n", "9\n"]))
    expect_same("the run again", second, terminal(WORKED_EXAMPLE))
    if not page.browser.execute_script("return window.notReloaded === true;"):
        raise AssertionError("the page was loaded again")
    kept = page.browser.execute_script(
        "return Array.from(document.querySelectorAll('#earlier-runs pre'), e => e.textContent);"
    )
    if kept != [first[0]]:
        raise AssertionError(f"the run before, kept above: {kept}")


def enters_pasted_lines_one_after_another(page, terminal):
    for pasted in ("26\n-19\n", "26\r\n-19\r\n", "26\r-19\r"):
        page = Page(page.browser, page.browser.current_url)
        page.waits_or_ended()
        page.paste(pasted)
        page.waits_or_ended()
        if page.entry.get_attribute("value") != "":
            raise AssertionError(f"the pasted lines {pasted!r} left text in the entry")
        page.paste("\nleft")
        if page.entry.get_attribute("value") != "left":
            raise AssertionError("what followed the last pasted newline did not stay in the entry")
        # Each line shown after the prompt that reads it, as typed one by one.
        expect_same(
            f"the pasted lines {pasted!r}",
            (page.shown(), page.exit_status()),
            terminal(["26\n", "-19\n", "\n"]),
        )


def pastes_after_what_was_typed(page, terminal):
    page.waits_or_ended()
    page.entry.send_keys("2")
    page.paste("6\n-1")
    if page.entry.get_attribute("value") != "-1":
        raise AssertionError(
            f"after the paste the entry holds {page.entry.get_attribute('value')!r}"
        )
    entries = ["26\n", "-19\n", "\n"]
    page.type("9\n")
    page.waits_or_ended()
    page.type("\n")
    expect_same("typed, then pasted", (page.shown(), page.exit_status()), terminal(entries))


AXE = pathlib.Path(__file__).resolve().parent / "node_modules" / "axe-core" / "axe.min.js"


def accessibility_violations(page):
    """What axe-core finds wrong on the page as it is now: each rule broken,
    with the elements that break it."""
    if not page.browser.execute_script("return typeof axe !== 'undefined';"):
        page.browser.execute_script(AXE.read_text())
    return page.browser.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document).then("
        " results => done(results.violations.map("
        "  v => [v.id, v.impact, v.nodes.map(n => n.target.join(' '))])),"
        " error => done([['error', `${error}`]]));"
    )


def passes_axe_in_every_state(page, terminal):
    """axe-core finds nothing at the start, waiting at a prompt, with the
    steps shown, after the end of the input, and with runs kept above."""
    states = []
    page.waits_or_ended()
    states.append(("waiting for the modulus", accessibility_violations(page)))
    page.type("26\n")
    page.waits_or_ended()
    page.type("-19\n")
    page.waits_or_ended()
    page.browser.execute_script("document.getElementById('steps-details').open = true;")
    states.append(("with the steps shown, at the pause", accessibility_violations(page)))
    page.type("\n")
    page.exit_status()
    states.append(("after a result", accessibility_violations(page)))
    page.run_again.click()
    page.waits_or_ended()
    page.type(None)
    page.exit_status()
    states.append(("after the end of the input, a run kept above", accessibility_violations(page)))
    found = [(state, violations) for state, violations in states if violations]
    if found:
        raise AssertionError(f"axe-core: {found}")


# Pairs beyond the worked example, each what a student might try: the
# limits, the longest remainder chain, no inverse for each reason, modulo 1,
# and checks whose quotient a double's division rounds wrong.
PAIRS_FOUND = [
    (26, -19),
    (26, 33),
    (1836311903, 1134903170),
    (2147483647, -2147483648),
    (2147483646, 2147483645),
    (2147483647, 2147483646),
    (26, 4),
    (26, 52),
    (26, 26),
    (26, -13),
    (35, -14),
    (1, 5),
    (1, -7),
    (1, 1),
]
MINUS, TIMES = "-", "\u00d7"


def python_bezout(modulus, integer):
    """s and t with modulus × s + integer × t = gcd, as the extended
    Euclidean algorithm leaves them at its last remainder before 0."""
    (old_r, r), (old_s, s), (old_t, t) = (modulus, integer), (1, 0), (0, 1)
    while r:
        q = old_r // r
        old_r, r = r, old_r - q * r
        old_s, s = s, old_s - q * s
        old_t, t = t, old_t - q * t
    return old_r, old_s, old_t


def what_python_finds(modulus, integer):
    """What the page must say of a pair, each sentence whole, computed here
    with Python's own arithmetic: the reduction (None where there is none),
    the answer, the steps' heading, the sentence under the table, and the
    run's label: the dialogue leaves an integer from 1 to the modulus alone
    and reduces any other."""
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    divisor, s, t = python_bezout(modulus, reduced)
    found = modulus > 1 and reduced != 0 and divisor == 1
    said = {
        "reduction": None
        if reduced == integer
        else f"{integer} \u2261 {reduced} (mod {modulus}): {integer} and {reduced} leave the same"
        f" remainder on division by {modulus}, so "
        + ("they have the same inverse." if found else "neither has an inverse."),
        "heading": "How the inverse was found" if found else "Why there is no inverse",
    }
    if modulus == 1:
        said["answer"] = (
            f"Modulo 1 every number is 0, so there is nothing to invert: {integer} has no"
            " inverse modulo 1."
        )
        said["result"] = "Modulo 1 every number leaves remainder 0, never 1: there is no inverse."
    elif reduced == 0:
        said["answer"] = (
            f"{modulus} divides {integer}, so {integer} is 0 modulo {modulus}, and 0 {TIMES} any"
            f" number is 0, never 1: {integer} has no inverse modulo {modulus}."
        )
        said[
            "result"
        ] = f"The integer is 0 modulo {modulus}, and 0 times any number is 0: there is no inverse."
    elif not found:
        said["answer"] = (
            f"{divisor} divides both {modulus} and {reduced}, so every multiple of {reduced}"
            f" leaves a remainder that {divisor} divides, never 1: {reduced} has no inverse"
            f" modulo {modulus}."
        )
        said["result"] = (
            f"The last remainder before 0 is {divisor}, the greatest common divisor of"
            f" {modulus} and {reduced}. It is above 1, so {reduced} times any number leaves a"
            f" remainder that {divisor} divides, never 1: there is no inverse."
        )
    else:
        inverse = pow(reduced, -1, modulus)
        product = reduced * inverse
        said["answer"] = (
            f"The inverse of {reduced} modulo {modulus} is {inverse}: {reduced} {TIMES} {inverse}"
            f" = {product} = {product // modulus} {TIMES} {modulus} + 1."
        )

        def written(number):
            return f"({number})" if number < 0 else f"{number}"

        said["result"] = (
            f"The last remainder before 0 is 1: {modulus} and {reduced} have no common divisor"
            f" but 1. Its row says {modulus} {TIMES} {written(s)} + {reduced} {TIMES}"
            f" {written(t)} = 1, so {reduced} {TIMES} {written(t)} leaves remainder 1 on"
            f" division by {modulus}. "
            + (
                f"Adding {modulus} to {t} gives the inverse from 1 to {modulus - 1}: {inverse}."
                if t < 0
                else f"The inverse is {inverse}."
            )
        )
    answered = f"inverse {pow(reduced, -1, modulus)}" if found else "no inverse"
    said["label"] = f"{modulus} and {integer}, {answered}"
    return said


def formula_value(formula):
    """The value of a line of the back-substitution, in Python's integers."""
    expression = formula.replace(MINUS, "-").replace(TIMES, "*")
    if not re.fullmatch(r"[0-9 ()*+-]+", expression):
        raise AssertionError(f"not a formula of numbers: {formula!r}")
    return eval(expression)  # digits, operators and parentheses alone, as just checked


def expect_back_substitution(what, modulus, integer, lines, end):
    """The back-substitution of a pair with an inverse: every line equals 1,
    the first is the last division, each next one a remainder replaced by
    its division, the last is modulus × s + integer × t with Python's s and
    t, and the sentence after brings t to the inverse."""
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    divisor, s, t = python_bezout(modulus, reduced)
    if not lines:
        raise AssertionError(f"{what}: no back-substitution shown")
    for number, line in enumerate(lines):
        value = formula_value(re.sub(r"^1? ?= ", "", line))
        if value != 1 or (number == 0) != line.startswith("1 = "):
            raise AssertionError(f"{what}: line {number} {line!r} is {value}, not 1")

    def inner(number):
        return f"({MINUS}{-number})" if number < 0 else f"{number}"

    final = f"= {modulus} {TIMES} {inner(s)} + {reduced} {TIMES} {inner(t)}"
    if lines[-1] != (final if len(lines) > 1 else "1 " + final):
        raise AssertionError(f"{what}: the last line {lines[-1]!r}, not {final!r}")
    inverse = pow(reduced, -1, modulus)

    def plain(number):
        return f"{MINUS}{-number}" if number < 0 else f"{number}"

    brought = f"{plain(t)} + {modulus} = {inverse}" if t < 1 else f"{inverse}"
    said = (
        f"So {reduced} {TIMES} {inner(t)} leaves remainder 1 on division by {modulus}, and the"
        f" inverse from 1 to {modulus - 1} is {brought}. The table's last row before 0 has the"
        f" same s = {plain(s)} and t = {plain(t)}."
    )
    if end != said:
        raise AssertionError(f"{what}: after the back-substitution {end!r}, not {said!r}")


def expect_findings(what, page, modulus, integer):
    """What the live run found and its steps' words, each sentence whole."""
    wanted = what_python_finds(modulus, integer)
    found = page.findings()
    if found is None:
        raise AssertionError(f"{what}: nothing is stated beside the screen")
    said = dict(zip(("reduction", "answer", "link"), found))
    said.update(
        page.browser.execute_script(
            "return {heading: document.getElementById('steps-heading').textContent,"
            " result: document.getElementById('steps-result').textContent};"
        )
    )
    for name in ("reduction", "answer", "heading", "result"):
        if said[name] != wanted[name]:
            raise AssertionError(f"{what}: the {name} {said[name]!r}, not {wanted[name]!r}")
    if said["link"] != f"#modulus={modulus}&integer={integer}":
        raise AssertionError(f"{what}: the link is {said['link']!r}")


def states_what_the_run_found(page, terminal):
    """Opened on a link to a pair, the page runs it as typed and waits at
    "Press Enter..."; beside the screen it states the reduction, the answer
    with its check or why there is none, and the steps' heading and their
    sentence, each whole, as Python finds them, and links to the pair; a
    pair with an inverse has its back-substitution; its steps hold."""
    url = page.browser.current_url.split("#")[0]
    for modulus, integer in PAIRS_FOUND:
        page = page.opened_on(url, modulus, integer)
        entries = [f"{modulus}\n", f"{integer}\n"]
        if not page.waits_or_ended():
            raise AssertionError(f"{modulus} and {integer}: the run ended without its pause")
        expect_findings(f"{modulus} and {integer}", page, modulus, integer)
        lines, end = page.back_substitution()
        if what_python_finds(modulus, integer)["heading"].startswith("How"):
            expect_back_substitution(f"{modulus} and {integer}", modulus, integer, lines, end)
        elif lines or end is not None:
            raise AssertionError(f"{modulus} and {integer}: a back-substitution {lines}, {end}")
        page.type("\n")
        expect_same(
            f"the link to {modulus} and {integer}",
            (page.shown(), page.exit_status()),
            terminal([*entries, "\n"]),
        )
        expect_steps_as_the_result(f"{modulus} and {integer}", page.shown(), page.steps())


def writes_out_the_back_substitution(page, terminal):
    """The hand method for the worked example, line by line, as a student
    is taught it."""
    url = page.browser.current_url.split("#")[0]
    page = page.opened_on(url, 26, -19)
    page.waits_or_ended()
    lines, end = page.back_substitution()
    wanted = [
        f"1 = 5 {MINUS} 2 {TIMES} 2",
        f"= 5 {MINUS} 2 {TIMES} (7 {MINUS} 1 {TIMES} 5)",
        f"= 3 {TIMES} 5 {MINUS} 2 {TIMES} 7",
        f"= 3 {TIMES} (26 {MINUS} 3 {TIMES} 7) {MINUS} 2 {TIMES} 7",
        f"= 3 {TIMES} 26 {MINUS} 11 {TIMES} 7",
        f"= 26 {TIMES} 3 + 7 {TIMES} ({MINUS}11)",
    ]
    if lines != wanted:
        raise AssertionError(f"the back-substitution of 26 and -19: {lines}")
    if f"{MINUS}11 + 26 = 15" not in end:
        raise AssertionError(f"the inverse from the back-substitution: {end!r}")


KEPT_RUNS = (
    "return Array.from(document.querySelectorAll('#earlier-runs article'), run => {"
    " const said = run.querySelectorAll('.findings p');"
    " return {label: run.querySelector('h3').textContent,"
    "  screen: run.querySelector('pre').textContent,"
    "  ending: run.querySelector('.status').textContent,"
    "  errors: run.querySelectorAll('pre .error').length,"
    "  reduction: said.length && !said[0].hidden ? said[0].textContent : null,"
    "  answer: said.length ? said[1].textContent : null,"
    "  heading: said.length ? run.querySelector('.steps h4').textContent : null,"
    "  rows: run.querySelectorAll('tbody tr').length,"
    "  lines: Array.from(run.querySelectorAll('.back-substitution li'), line => line.textContent),"
    "  end: (run.querySelector('.back-substitution + p') || {}).textContent,"
    "  references: Array.from(run.querySelectorAll("
    "   '[id], [aria-labelledby], [aria-describedby], [aria-controls], [for]'),"
    "   element => element.outerHTML.slice(0, 80))};"
    "});"
)


def kept_runs(page):
    return page.browser.execute_script(KEPT_RUNS)


def python_rows(modulus, integer):
    """How many rows the steps of a pair have: the two it starts from and one
    for each division, down to the remainder 0."""
    reduced = integer if 1 <= integer <= modulus else integer % modulus
    rows, (a, b) = 2, (modulus, reduced)
    while b:
        a, b, rows = b, a % b, rows + 1
    return rows


def expect_kept_whole(what, run, number, pair, screen, ending):
    """An earlier run, whole: its label, its screen, its end, what it found
    and its steps, each as Python finds them, and no reference to the live
    run's parts, nor an id of its own."""
    wanted = what_python_finds(*pair) if pair else None
    label = f"Run {number}: " + (wanted["label"] if pair else "no pair entered")
    if run["label"] != label:
        raise AssertionError(f"{what}: labelled {run['label']!r}, not {label!r}")
    if run["screen"] != screen or run["ending"] != ending:
        raise AssertionError(f"{what}: kept {run['screen'][-120:]!r} and {run['ending']!r}")
    if run["references"]:
        raise AssertionError(f"{what}: ids and references kept: {run['references']}")
    if not pair:
        if run["answer"] is not None or run["rows"]:
            raise AssertionError(f"{what}: findings kept for a run without a pair: {run}")
        return
    for name in ("reduction", "answer", "heading"):
        if run[name] != wanted[name]:
            raise AssertionError(f"{what}: the {name} {run[name]!r}, not {wanted[name]!r}")
    if run["rows"] != python_rows(*pair):
        raise AssertionError(f"{what}: {run['rows']} rows of steps")
    if wanted["heading"].startswith("How"):
        expect_back_substitution(what, *pair, run["lines"], run["end"])


def click_example(page, number):
    page.browser.execute_script(
        "document.querySelectorAll('#examples button')[arguments[0]].click();", number
    )


def runs_the_examples_and_keeps_every_run_whole(page, terminal):
    """Each example starts a run of its own, of its own pair, which the form
    then holds; every run stays in the history whole, its screen, what it
    found, its steps and its end, after the runs that follow it; a run that
    ended early has none beside it."""
    from selenium.webdriver.common.keys import Keys

    page_screen(page, WORKED_EXAMPLE)
    # The natural extra Enter after the end: it starts the next run.
    page.run_again.send_keys(Keys.ENTER)
    page.waits_or_ended()
    page_screen(page, ["26\n", "13\n", "\n"])
    runs = [((26, -19), WORKED_EXAMPLE), ((26, 13), ["26\n", "13\n", "\n"])]
    examples = page.browser.execute_script(
        "return Array.from(document.querySelectorAll('#examples button'),"
        " b => [Number(b.dataset.modulus), Number(b.dataset.integer), b.textContent]);"
    )
    if not any("long chain" in name for _, _, name in examples):
        raise AssertionError(f"no long chain among the examples: {examples}")
    for number, (modulus, integer, name) in enumerate(examples):
        page.mark_screen()
        click_example(page, number)
        page.started_afresh()
        expect_findings(f"the example {name!r}", page, modulus, integer)
        form = page.browser.execute_script(
            "return ['form-modulus', 'form-integer'].map(id => document.getElementById(id).value);"
        )
        if form != [str(modulus), str(integer)]:
            raise AssertionError(f"the example {name!r}: the form holds {form}")
        expect_steps_as_the_result(name, page.shown(), page.steps())
        page.type("\n")
        page.exit_status()
        runs.append(((modulus, integer), [f"{modulus}\n", f"{integer}\n", "\n"]))
    page.run_again.click()
    page.waits_or_ended()
    page_screen(page, ["26\n", None])
    kept = kept_runs(page)
    if len(kept) != len(runs):
        raise AssertionError(f"{len(kept)} runs kept of {len(runs)}")
    for number, (run, (pair, entries)) in enumerate(zip(kept, runs), 1):
        screen, _ = terminal(entries)
        ending = "modinv has finished: its answer is above. (exit status 0)"
        expect_kept_whole(f"run {number}", run, number, pair, screen, ending)
    live = page.browser.execute_script(
        "return [document.getElementById('findings').hidden,"
        " document.getElementById('steps').hidden,"
        " document.getElementById('screen').getAttribute('aria-busy')];"
    )
    if live != [True, True, "false"]:
        raise AssertionError(f"beside a run that ended early: hidden, hidden, busy = {live}")


def fill_form(page, modulus, integer, enter_in="form-integer"):
    """The pair typed into the form's fields, and Enter in one of them."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    for field, value in (("form-modulus", modulus), ("form-integer", integer)):
        page.browser.execute_script("document.getElementById(arguments[0]).value = '';", field)
        page.browser.find_element(By.ID, field).send_keys(str(value))
    page.mark_screen()
    page.browser.find_element(By.ID, enter_in).send_keys(Keys.ENTER)
    return page.started_afresh()


def marks(page):
    """Each field's mark: its aria-invalid and its refusal's text, if shown."""
    return page.browser.execute_script(
        "return ['modulus', 'integer'].map(name => {"
        " const field = document.getElementById(`form-${name}`);"
        " const refusal = document.getElementById(`form-${name}-refusal`);"
        " return [field.getAttribute('aria-invalid'), refusal.hidden ? null : refusal.textContent];"
        "});"
    )


NOT_NATURAL = "Natural numbers are positive Integers (i.e. not including zero)."
NOT_WHOLE = "The entry is not a whole number from -2147483648 to 2147483647."
NOT_NONZERO = "Now the Integer entered can be negative, but it must be non-zero."
# Values that the dialogue refuses, each with the field it marks and its words.
REFUSED = [
    ("0", "5", 0, NOT_NATURAL),
    ("-5", "5", 0, "Enter the modulus (a Natural number):"),
    ("abc", "5", 0, NOT_WHOLE),
    ("99999999999", "5", 0, NOT_WHOLE),
    ("26", "0", 1, NOT_NONZERO),
    ("26", "three", 1, NOT_WHOLE),
]


def expect_refused(what, page, terminal, modulus, integer, field, words):
    """A refused value: its field marked with the dialogue's words, the
    other not, the rest not entered, and the run waiting at the prompt, where
    typing goes on as on the terminal."""
    if not page.waits_or_ended():
        raise AssertionError(f"{what}: the run ended")
    wanted = [[None, None], [None, None]]
    wanted[field] = ["true", f"Not taken: {words}"]
    if marks(page) != wanted:
        raise AssertionError(f"{what}: the fields are marked {marks(page)}, not {wanted}")
    typed = ["7\n", "3\n", "\n"] if field == 0 else ["3\n", "\n"]
    page_screen(page, typed)
    entries = [f"{modulus}\n", f"{integer}\n"][: field + 1] + typed
    expect_same(what, (page.shown(), page.exit_status()), terminal(entries))


def runs_the_pair_from_the_form(page, terminal):
    """The form's two fields, Enter in either, start a fresh run of the pair
    as typed, the screen the terminal's; its values follow the run; a
    refused value is marked on its field with the dialogue's words, and the
    run waits at that prompt."""
    page.waits_or_ended()
    for modulus, integer, enter_in in ((26, -19, "form-integer"), (26, 13, "form-modulus")):
        fill_form(page, modulus, integer, enter_in)
        if modulus == 26 and integer == -19 and kept_runs(page):
            raise AssertionError(f"the run with nothing typed kept: {kept_runs(page)}")
        expect_findings(f"the form's {modulus} and {integer}", page, modulus, integer)
        page.type("\n")
        entries = [f"{modulus}\n", f"{integer}\n", "\n"]
        expect_same(
            f"the form's {modulus} and {integer}",
            (page.shown(), page.exit_status()),
            terminal(entries),
        )
    for modulus, integer, field, words in REFUSED:
        fill_form(page, modulus, integer)
        expect_refused(
            f"the form's {modulus} and {integer}", page, terminal, modulus, integer, field, words
        )
    # Typed on the console, the form follows the run.
    page.run_again.click()
    for entry in ("7\n", "3\n"):
        page.waits_or_ended()
        page.type(entry)
    page.waits_or_ended()
    form = page.browser.execute_script(
        "return ['form-modulus', 'form-integer'].map(id => document.getElementById(id).value);"
    )
    if form != ["7", "3"]:
        raise AssertionError(f"after 7 and 3 typed, the form holds {form}")


def follows_links_as_a_person_expects(page, terminal):
    """A "+" in a link is typed as a "+"; a refused value in a link is
    marked on its field; the run's link is the page's address, and followed
    again starts a run of its own, with no copy of the same run kept; an
    example clicked during a run stops it as the page's own act."""
    url = page.browser.current_url.split("#")[0]
    page = page.opened_on(url, 26, "+19")
    page.waits_or_ended()
    page.type("\n")
    expect_same(
        "the link's +19", (page.shown(), page.exit_status()), terminal(["26\n", "+19\n", "\n"])
    )
    for modulus, integer, field, words in REFUSED[:4]:
        page = page.opened_on(url, modulus, integer)
        expect_refused(
            f"the link's {modulus} and {integer}", page, terminal, modulus, integer, field, words
        )
    page = page.opened_on(url, 26, -19)
    page.waits_or_ended()
    link = page.browser.execute_script(
        "const link = document.getElementById('run-link');"
        "return [link.textContent, link.href, location.href];"
    )
    if link[0] != link[1] or link[1] != link[2]:
        raise AssertionError(f"the run's link: {link}")
    page.mark_screen()
    page.browser.execute_script("document.getElementById('run-link').click();")
    page.started_afresh()
    page.type("\n")
    expect_same(
        "the run's link followed again",
        (page.shown(), page.exit_status()),
        terminal(WORKED_EXAMPLE),
    )
    if kept_runs(page):
        raise AssertionError(f"the same run kept twice: {kept_runs(page)}")
    # Typed on the console, and the run's link followed at the pause.
    page.run_again.click()
    for entry in ("26\n", "-19\n"):
        page.waits_or_ended()
        page.type(entry)
    page.waits_or_ended()
    page.mark_screen()
    page.browser.execute_script("document.getElementById('run-link').click();")
    page.started_afresh()
    page.type("\n")
    page.exit_status()
    if len(kept_runs(page)) != 1:
        raise AssertionError(f"the typed run and its link's: {kept_runs(page)}")
    # An example clicked at a prompt.
    page.run_again.click()
    page.waits_or_ended()
    page.type("26\n")
    page.shows("OK, the modulus entered was: 26.")
    page.waits_or_ended()
    before = page.shown()
    page.mark_screen()
    click_example(page, 1)
    page.started_afresh()
    expect_findings("the example after a stopped run", page, 26, 13)
    kept = kept_runs(page)
    if len(kept) != 3:
        raise AssertionError(f"{len(kept)} runs kept, not 3")
    expect_kept_whole("the run stopped", kept[-1], 3, None, before, "Stopped to start 26 and 13.")
    if kept[-1]["errors"]:
        raise AssertionError("the run stopped by the page shows an error")


def labels_announces_and_clears_the_history(page, terminal):
    """Every earlier run labelled; the answer said once through a polite
    live region; keys typed after the end answered, Enter starting the next
    run; axe-core finding nothing after runs of links and examples; the
    history cleared by its control."""
    page_screen(page, WORKED_EXAMPLE)
    announced = page.browser.execute_script(
        "const said = document.getElementById('announcer');"
        "return [said.textContent, said.getAttribute('aria-live')];"
    )
    answer = what_python_finds(26, -19)["answer"]
    if announced != [f"Run 1: 26 and -19, inverse 15. {answer}", "polite"]:
        raise AssertionError(f"announced at the end: {announced}")
    page.browser.execute_script("document.activeElement.blur();")
    ENGINE.press(page.browser, "x")
    hint = page.browser.execute_script(
        "const hint = document.getElementById('after-end');"
        "return hint.hidden ? null : [hint.textContent, hint.getAttribute('aria-live')];"
    )
    if not hint or "Enter" not in hint[0] or hint[1] != "polite":
        raise AssertionError(f"a key typed after the end is answered with {hint}")
    from selenium.webdriver.common.keys import Keys

    page.mark_screen()
    ENGINE.press(page.browser, Keys.ENTER)
    page.started_afresh()
    page.type("26\n")
    page.shows("OK, the modulus entered was: 26.")
    page.mark_screen()
    page.browser.execute_script("location.hash = '#modulus=1836311903&integer=1134903170';")
    page.started_afresh()
    page.type("\n")
    page.exit_status()
    page.mark_screen()
    click_example(page, 1)
    page.started_afresh()
    page.type("\n")
    page.exit_status()
    labels = [run["label"] for run in kept_runs(page)]
    wanted = [
        "Run 1: 26 and -19, inverse 15",
        "Run 2: no pair entered",
        f"Run 3: {what_python_finds(1836311903, 1134903170)['label']}",
    ]
    if labels != wanted:
        raise AssertionError(f"the earlier runs are labelled {labels}")
    visible = page.browser.execute_script(
        "return Array.from(document.querySelectorAll('#earlier-runs h3'),"
        " label => label.getBoundingClientRect().height > 0);"
    )
    if visible != [True] * 3:
        raise AssertionError(f"labels shown: {visible}")
    violations = accessibility_violations(page)
    if violations:
        raise AssertionError(f"axe-core after several runs: {violations}")
    page.browser.execute_script("document.getElementById('clear-history').click();")
    left = page.browser.execute_script(
        "return [document.getElementById('earlier-runs').hidden,"
        " document.querySelectorAll('#earlier-runs article').length];"
    )
    if left != [True, 0]:
        raise AssertionError(f"after clearing, the history: {left}")


def fits_a_desktop_window(page, terminal):
    """At 1280 and 1920 pixels wide, every cell of the long chain's steps,
    the Division column's among them, lies within the frame of its table and
    the window: nothing is cut off, and nothing needs a scroll bar."""
    url = page.browser.current_url.split("#")[0]
    try:
        for width in (1280, 1920):
            page.browser.set_window_size(width, 1000)
            page = page.opened_on(url, 1836311903, 1134903170)
            page.waits_or_ended()
            reached, outside, scrolls = page.browser.execute_script(
                "document.getElementById('steps-details').open = true;"
                "const width = document.documentElement.clientWidth;"
                "const frame = document.querySelector('#steps .table-frame');"
                "const edge = Math.min(width, frame.getBoundingClientRect().right) + 0.5;"
                "return [width, Array.from(document.querySelectorAll('#steps td, #steps th'),"
                " cell => cell.getBoundingClientRect()).filter(box => box.width > 0 &&"
                "  (box.left < 0 || box.right > edge)).length,"
                " frame.scrollWidth > frame.clientWidth];"
            )
            if reached < width - 40 or outside or scrolls:
                raise AssertionError(
                    f"at {width} pixels ({reached}): {outside} cells cut off, scrolls: {scrolls}"
                )
    finally:
        page.browser.set_window_size(1280, 1024)


def looks_ended_when_ended(page, terminal):
    """The entry line, once the run has ended, looks other than in use."""
    look = (
        "const style = getComputedStyle(document.getElementById('entry'));"
        "return [style.opacity, style.borderTopStyle, style.backgroundColor, style.cursor];"
    )
    page.waits_or_ended()
    in_use = page.browser.execute_script(look)
    page_screen(page, ["26\n", None])
    ended = page.browser.execute_script(look)
    if float(ended[0]) >= 0.7 or ended[1] == in_use[1]:
        raise AssertionError(f"the ended entry line looks as in use: {ended}, in use {in_use}")


def fits_a_phone(page, terminal):
    """On a window 360 pixels wide, and at 180 (200 % zoom there), every
    cell of the long chain's steps lies within the window, the run's own and
    its copy among the earlier runs once it has ended, and a step of its
    back-substitution that wraps goes on indented. WebKitGTK's
    MiniBrowser keeps its window wider than its toolbar (447 pixels under
    Xvfb): there the page must still be in its phone layout (under 40rem)."""
    url = page.browser.current_url.split("#")[0]
    try:
        for width in (360, 180):
            page.browser.set_window_size(width, 800)
            page = page.opened_on(url, 1836311903, 1134903170)
            page.waits_or_ended()
            # Where a step of the back-substitution wraps, its lines after the
            # first begin to the right of its first, so that every step is
            # seen to begin where the eye finds it.
            reached, wrapped, flush = page.browser.execute_script(
                "document.getElementById('steps-details').open = true;"
                "const steps = Array.from(document.querySelectorAll('#steps-back-substitution li'),"
                " step => { const range = document.createRange(); range.selectNodeContents(step);"
                "  const lines = [...new Set(Array.from(range.getClientRects(),"
                "   box => Math.round(box.top)))].length;"
                "  const boxes = Array.from(range.getClientRects());"
                "  return [lines, boxes.filter(box => Math.round(box.top) >"
                "   Math.round(boxes[0].top) && box.left <= boxes[0].left + 1).length]; })"
                " .filter(([lines]) => lines > 1);"
                "return [document.documentElement.clientWidth, steps.length,"
                " steps.filter(([, flush]) => flush).length];"
            )
            if reached <= 400 and not wrapped:
                raise AssertionError(f"at {reached} pixels, no step of the back-substitution wraps")
            if flush:
                raise AssertionError(
                    f"at {width} pixels, {flush} of {wrapped} wrapped steps go on at the margin"
                )
            for run in ("the run", "its copy"):
                if run == "its copy":
                    page.type("\n")
                    page.waits_or_ended()
                    page.run_again.click()
                    page.waits_or_ended()
                outside = page.browser.execute_script(
                    "document.getElementById('steps-details').open = true;"
                    "const width = document.documentElement.clientWidth;"
                    "return [width, Array.from(document.querySelectorAll("
                    "  '#steps td, #steps th, #findings p, #earlier-runs td, #earlier-runs th,"
                    "   #earlier-runs p'),"
                    " cell => cell.getBoundingClientRect()).filter(box => box.width > 0 &&"
                    "  (box.left < 0 || box.right > width + 0.5)).length];"
                )
                reached, cells_outside = outside
                if reached > (width if ENGINE is not WebKit else 640) or cells_outside:
                    raise AssertionError(
                        f"{run}, at {width} pixels ({reached}): {cells_outside} cells outside"
                    )
    finally:
        page.browser.set_window_size(1280, 1024)


def starts_without_uint8array_from_base64(page, terminal):
    """In a browser older than Uint8Array.fromBase64 (Chromium 140, Firefox
    133, Safari 18.2), the page decodes its module with atob instead: the
    worked example as on the terminal. In Chromium and Firefox, whose
    drivers can run a script before the page's own; WebKit's cannot."""
    script = ENGINE.before_each_page(page.browser, "delete Uint8Array.fromBase64;")
    if script is None:
        return
    try:
        page = Page(page.browser, page.browser.current_url)
        missing = page.browser.execute_script("return typeof Uint8Array.fromBase64;")
        if missing != "undefined":
            raise AssertionError(f"Uint8Array.fromBase64 is still there: {missing}")
        if not page.waits_or_ended():
            raise AssertionError(f"the page did not start: {page.status.text}")
        expect_same(
            "the worked example without Uint8Array.fromBase64",
            page_screen(page, WORKED_EXAMPLE),
            terminal(WORKED_EXAMPLE),
        )
    finally:
        ENGINE.stop_before_each_page(page.browser, script)


def names_its_version(page, terminal):
    heading, title = page.browser.execute_script(
        "return [document.querySelector('h1').textContent, document.title];"
    )
    if heading != title or not re.fullmatch(r"modinv \d+\.\d+\.\d+", heading):
        raise AssertionError(f"the heading {heading!r}, the title {title!r}")


def reads_entries_in_pieces_and_longer_than_its_buffer(page, terminal):
    """Each read of the dialogue waiting for the page: a number's digits and
    the rest of a bad entry's line still to come, lines longer than the
    program takes at once."""
    entries = ["x", "yz\n", "2", "6\n", "9" * 10000 + "\n", "a" * 10000 + "\n"]
    # A line of 4,095 characters and its newline fill the program's buffer.
    entries += ["8" * 4095 + "\n", "-19 ", "\n", "\n"]
    expect_same("entries in pieces", page_screen(page, entries), terminal(entries))


def keeps_nothing(page, terminal):
    page_screen(page, WORKED_EXAMPLE)
    kept = page.browser.execute_script(
        "return [document.cookie, localStorage.length, sessionStorage.length];"
    )
    if kept != ["", 0, 0]:
        raise AssertionError(f"cookies and storage: {kept}")


BEHAVIOURS = [
    starts_without_uint8array_from_base64,
    ends_the_input_with_ctrl_d,
    ends_the_input_with_ctrl_d_wherever_the_focus_is,
    ends_the_input_with_ctrl_shift_d,
    ends_the_input_with_its_button_whatever_the_entry_holds,
    says_the_end_in_plain_words_and_hands_over_the_focus,
    runs_again_without_reloading,
    enters_pasted_lines_one_after_another,
    pastes_after_what_was_typed,
    states_what_the_run_found,
    writes_out_the_back_substitution,
    runs_the_examples_and_keeps_every_run_whole,
    runs_the_pair_from_the_form,
    follows_links_as_a_person_expects,
    labels_announces_and_clears_the_history,
    fits_a_desktop_window,
    looks_ended_when_ended,
    fits_a_phone,
    reads_entries_in_pieces_and_longer_than_its_buffer,
    names_its_version,
    passes_axe_in_every_state,
    keeps_nothing,
]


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


def check_behaviour(page_path, program):
    from selenium.common.exceptions import WebDriverException

    read_syscall = read_syscall_of_cat()

    def terminal(entries):
        return terminal_screen(program, read_syscall, entries)

    page_path = pathlib.Path(page_path).resolve()
    server = PageServer(str(page_path.parent))
    browser = start_browser()
    failures = 0
    try:
        for place, url in (
            ("file://", page_path.as_uri()),
            ("a web server", server.url(page_path.name)),
        ):
            for behaviour in BEHAVIOURS:
                ENGINE.requests_made(browser)
                try:
                    behaviour(Page(browser, url), terminal)
                    others = [
                        asked
                        for asked in ENGINE.requests_made(browser)
                        # data: URLs are the page's own bytes, such as its empty
                        # icon, or the browser's (a font of Firefox's), never a
                        # request of the network.
                        if asked.split("#")[0] != url and not asked.startswith("data:")
                    ]
                    if others:
                        raise AssertionError(f"requests beyond the page: {others}")
                    errors = ENGINE.console(browser)
                    if errors:
                        raise AssertionError(f"the browser's console: {errors}")
                    print(f"ok: {behaviour.__name__}, from {place}")
                except (AssertionError, WebDriverException, DriverError) as error:
                    print(f"FAILED: {behaviour.__name__}, from {place}: {error}")
                    failures += 1
        server_requests = [path for path in server.requested if "/" + page_path.name not in path]
        if server_requests:
            print(f"FAILED: the server was asked for more than the page: {server_requests}")
            failures += 1
    finally:
        browser.quit()
        server.close()
    print(f"{2 * len(BEHAVIOURS) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


def run_dialogues(page_path, inputs):
    browser = start_browser()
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


def main():
    global ENGINE
    arguments = sys.argv[1:]
    if arguments[:1] == ["--engine"] and len(arguments) > 1 and arguments[1] in ENGINES:
        ENGINE = ENGINES[arguments[1]]
        arguments = arguments[2:]
    if arguments[:1] == ["dialogues"] and len(arguments) == 2:
        print(json.dumps(run_dialogues(arguments[1], json.load(sys.stdin))))
        return 0
    if len(arguments) < 3 or arguments[0] not in ("transcripts", "behaviour"):
        print(__doc__.strip())
        return 2
    mode, page, program = arguments[0], arguments[1], arguments[2]
    if mode == "transcripts":
        return check_transcripts(pathlib.Path(page).resolve().as_uri(), [program], arguments[3:])
    return check_behaviour(page, [program])


if __name__ == "__main__":
    sys.exit(main())
