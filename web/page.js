"use strict";
// The page around the program: a screen that shows what a terminal would, the
// program's output with each entry echoed where it was typed, and an entry
// line that sends what is typed as a terminal sends it. page_main.cpp asks
// for entries (nextEntry) and writes output (writeScreen).
(function () {
  const screen = document.getElementById("screen");
  const entryLine = document.getElementById("entry-line");
  const entry = document.getElementById("entry");
  const endInput = document.getElementById("end-input");
  const status = document.getElementById("status");
  const runAgain = document.getElementById("run-again");

  const STANDARD_ERROR = 2;
  const MEANINGS = {
    0: "the dialogue reached its end",
    1: "the input ended before both numbers were read",
    2: "the input could not be read or the output could not be written",
  };
  const encoder = new TextEncoder();
  const endOfInput = new Uint8Array(0);

  let sent = []; // what was sent and is not yet read; endOfInput stands for Ctrl-D
  let wake = null; // ends the wait of a read that found nothing sent
  let decoders = {};
  let running = false;

  // Each run of one kind of text (output, standard error, entries) is one
  // span, which grows without copying what it holds. A flush with nothing
  // to write shows nothing.
  function show(text, kind) {
    if (!text) {
      return;
    }
    const last = screen.lastChild;
    if (last && last.className === kind) {
      last.firstChild.appendData(text);
    } else {
      const part = document.createElement("span");
      part.className = kind;
      part.textContent = text;
      screen.append(part);
    }
    screen.scrollTop = screen.scrollHeight;
    entry.scrollIntoView({block: "nearest"});
  }

  function send(bytes) {
    sent.push(bytes);
    if (wake) {
      wake();
      wake = null;
    }
  }

  // Enter sends the line with its newline; Ctrl-D sends the text so far, or,
  // on an empty entry, the end of the input. Either is echoed as typed.
  function sendText(text) {
    if (!running) {
      return;
    }
    if (text) {
      show(text, "entry");
      send(encoder.encode(text));
    } else {
      send(endOfInput);
    }
  }

  // While the program waits for an entry, the screen is not busy: what it
  // shows is complete until the next entry is sent.
  async function nextEntry(capacity) {
    while (sent.length === 0) {
      screen.setAttribute("aria-busy", "false");
      await new Promise((resolve) => {
        wake = resolve;
      });
    }
    screen.setAttribute("aria-busy", "true");
    const next = sent[0];
    if (next.length <= capacity) {
      sent.shift();
      return next;
    }
    sent[0] = next.subarray(capacity);
    return next.subarray(0, capacity);
  }

  function writeScreen(stream, bytes) {
    const text = decoders[stream].decode(bytes, {stream: true});
    show(text, stream === STANDARD_ERROR ? "error" : "output");
  }

  entryLine.addEventListener("submit", (event) => {
    event.preventDefault();
    sendText(entry.value + "\n");
    entry.value = "";
  });

  function endTheInput() {
    sendText(entry.value);
    entry.value = "";
    entry.focus();
  }
  endInput.addEventListener("click", endTheInput);
  entry.addEventListener("keydown", (event) => {
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === "d") {
      event.preventDefault();
      endTheInput();
    }
  });

  // Pasted lines are entered one after another; what follows the last
  // newline stays in the entry, as a terminal keeps it on the line.
  entry.addEventListener("paste", (event) => {
    const pasted = event.clipboardData.getData("text/plain");
    if (!/[\r\n]/.test(pasted)) {
      return;
    }
    event.preventDefault();
    const text = entry.value.slice(0, entry.selectionStart) + pasted +
                 entry.value.slice(entry.selectionEnd);
    const lines = text.split(/\r\n|\r|\n/);
    entry.value = lines.pop();
    for (const line of lines) {
      sendText(line + "\n");
    }
  });

  async function run(module) {
    screen.replaceChildren();
    status.textContent = "";
    runAgain.hidden = true;
    sent = [];
    decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    running = true;
    screen.setAttribute("aria-busy", "true");
    entry.disabled = endInput.disabled = false;
    entry.focus();
    let ending;
    try {
      const exitStatus = await module.ccall("modinv_run", "number", [], [], {async: true});
      ending = `modinv ended with exit status ${exitStatus}: ${MEANINGS[exitStatus]}.`;
    } catch (error) {
      ending = `modinv stopped with an error of its own: ${error}`;
    }
    running = false;
    screen.setAttribute("aria-busy", "false");
    entry.disabled = endInput.disabled = true;
    status.textContent = ending;
    runAgain.hidden = false;
    runAgain.focus();
  }

  // The module compiles as the page loads, and is ready, or has failed, at once.
  /* global createModinv */
  let ready;
  try {
    ready = createModinv({nextEntry, writeScreen}).ready;
  } catch (error) {
    ready = Promise.reject(error);
  }
  ready.then((module) => {
    runAgain.addEventListener("click", () => run(module));
    run(module);
  }, (error) => {
    status.textContent = `modinv could not start in this browser: ${error}`;
  });
})();
