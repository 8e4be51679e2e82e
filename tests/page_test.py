"""Runs the web page in headless Chromium and types into it as a person would,
each entry once the program waits for it, and compares its screen with what a
terminal shows for the same typing: the program itself, run here with the
same entries given one at a time, each once it waits to read, its output and
the entries echoed in order.

  transcripts  each transcript case whose input can be typed: its lines
               entered one by one, Ctrl-D where its input ends; the screen
               as the terminal's, and the exit status the case's.
  behaviour    the end of the input by Ctrl-D and by the page's button, a run
               again without reloading, a pasted block of lines, no request
               beyond the page itself, no cookie and nothing stored, from
               file:// and from a web server on this machine.

  dialogues    for the package check: each input of a JSON list read from
               standard input, typed line by line into a run of its own (Run
               again between them); prints a JSON list of [screen, status].

Usage: page_test.py transcripts PAGE PROGRAM CASE_FILE...
       page_test.py behaviour PAGE PROGRAM
       page_test.py dialogues PAGE < INPUTS.json
PAGE is the HTML file; PROGRAM the console program, run on this machine for
what the terminal shows. Chromium and ChromeDriver are found on PATH, or as
CHROMIUM and CHROMEDRIVER give them.
"""

import fcntl
import http.server
import json
import os
import pathlib
import shutil
import subprocess
import sys
import threading
import time

from run_transcript import read_case

PATIENCE = 20.0  # seconds for the page or the program to get to its next read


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


def start_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("CHROMIUM") or shutil.which("chromium")
    # No background requests of the browser's own, which would be counted as
    # the page's; Chromium refuses to start as root without --no-sandbox.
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
        """Types one entry: a line and Enter, text and Ctrl-D, or Ctrl-D alone (None)."""
        from selenium.webdriver.common.keys import Keys

        if entry is None or not entry.endswith("\n"):
            self.entry.send_keys((entry or "") + Keys.CONTROL + "d" + Keys.NULL)
        else:
            self.entry.send_keys(entry[:-1] + Keys.ENTER)

    def paste(self, text):
        self.browser.execute_script(
            "const data = new DataTransfer(); data.setData('text/plain', arguments[1]);"
            "arguments[0].dispatchEvent(new ClipboardEvent('paste',"
            " {clipboardData: data, bubbles: true, cancelable: true}));",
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
        words = self.status.text.split("exit status ")
        return int(words[1].split(":")[0])


def page_screen(page, entries):
    for entry in entries:
        if not page.waits_or_ended():
            break
        page.type(entry)
    return page.shown(), page.exit_status()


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
                expect_same(name, page_screen(Page(browser, page_url), entries), expected)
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


def ends_the_input_with_its_button(page, terminal):
    page.waits_or_ended()
    page.entry.send_keys("2")
    page.end_input.click()
    page.waits_or_ended()
    page.end_input.click()
    expect_same("the button after '2'", (page.shown(), page.exit_status()), terminal(["2", None]))


def runs_again_without_reloading(page, terminal):
    first = page_screen(page, ["7\n", "0\n", None])
    page.browser.execute_script("window.notReloaded = true;")
    page.run_again.click()
    second = page_screen(page, WORKED_EXAMPLE)
    expect_same("the first run", first, terminal(["7\n", "0\n", None]))
    expect_same("the run again", second, terminal(WORKED_EXAMPLE))
    if not page.browser.execute_script("return window.notReloaded === true;"):
        raise AssertionError("the page was loaded again")


def enters_pasted_lines_one_after_another(page, terminal):
    page.waits_or_ended()
    page.paste("26\n-19\n")
    page.waits_or_ended()
    if page.entry.get_attribute("value") != "":
        raise AssertionError("the pasted lines left text in the entry")
    page.paste("\nleft")
    if page.entry.get_attribute("value") != "left":
        raise AssertionError("what followed the last pasted newline did not stay in the entry")
    expect_same(
        "the pasted lines", (page.shown(), page.exit_status()), terminal(["26\n-19\n", "\n"])
    )


def reads_entries_in_pieces_and_longer_than_its_buffer(page, terminal):
    """Each read of the dialogue waiting for the page: a number's digits and
    the rest of a bad entry's line still to come, lines longer than the
    program takes at once."""
    entries = ["x", "yz\n", "2", "6\n", "9" * 10000 + "\n", "a" * 10000 + "\n", "-19 ", "\n", "\n"]
    expect_same("entries in pieces", page_screen(page, entries), terminal(entries))


def keeps_nothing(page, terminal):
    page_screen(page, WORKED_EXAMPLE)
    kept = page.browser.execute_script(
        "return [document.cookie, localStorage.length, sessionStorage.length];"
    )
    if kept != ["", 0, 0]:
        raise AssertionError(f"cookies and storage: {kept}")


BEHAVIOURS = [
    ends_the_input_with_ctrl_d,
    ends_the_input_with_its_button,
    runs_again_without_reloading,
    enters_pasted_lines_one_after_another,
    reads_entries_in_pieces_and_longer_than_its_buffer,
    keeps_nothing,
]


def requests_made(browser):
    """Every URL the browser asked for since the last call."""
    urls = []
    for entry in browser.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            urls.append(message["params"]["request"]["url"])
    return urls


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
                requests_made(browser)
                try:
                    behaviour(Page(browser, url), terminal)
                    others = [
                        asked for asked in requests_made(browser) if asked not in (url, "data:,")
                    ]
                    if others:
                        raise AssertionError(f"requests beyond the page: {others}")
                    errors = [entry["message"] for entry in browser.get_log("browser")]
                    if errors:
                        raise AssertionError(f"the browser's console: {errors}")
                    print(f"ok: {behaviour.__name__}, from {place}")
                except AssertionError as error:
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
    arguments = sys.argv[1:]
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
