"use strict";
// The page around the program: a screen that shows what a terminal would, the
// program's output with each entry echoed where it was typed, and an entry
// line that sends what is typed as a terminal sends it. page_main.cpp asks
// for entries (nextEntry) and writes output (writeScreen).
(function () {
  const screen = document.getElementById("screen");
  const earlierRuns = document.getElementById("earlier-runs");
  const entryLine = document.getElementById("entry-line");
  const entry = document.getElementById("entry");
  const sendLine = document.getElementById("send-line");
  const endInput = document.getElementById("end-input");
  const status = document.getElementById("status");
  const runAgain = document.getElementById("run-again");
  const steps = document.getElementById("steps");
  const stepsDetails = document.getElementById("steps-details");
  const stepsMethod = document.getElementById("steps-method");
  const stepsRows = document.querySelector("#steps-table tbody");
  const stepsResult = document.getElementById("steps-result");

  const STANDARD_ERROR = 2;
  // How a run ended, in plain words, by its exit status.
  const ENDINGS = {
    0: "modinv has finished: its answer is above.",
    1: "The input ended before a number was entered.",
    2: "Something failed: the input could not be read, or the output could not be written.",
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
    // When the greeting first shows, on the page's own clock, for
    // bench/page_load.py in any engine.
    if (performance.getEntriesByName("modinv-greeting").length === 0) {
      performance.mark("modinv-greeting");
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

  // Ctrl-D, wherever the focus is, does what it does on a terminal: sends
  // the entry's text without Enter, or, on an empty entry, ends the input.
  function sendWithoutEnter() {
    sendText(entry.value);
    entry.value = "";
    entry.focus();
  }
  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey && !event.altKey && !event.metaKey && event.key.toLowerCase() === "d") {
      event.preventDefault();
      sendWithoutEnter();
    }
  });

  // The button ends the input whatever the entry holds: its text is sent
  // first, as a terminal would after two Ctrl-Ds.
  endInput.addEventListener("click", () => {
    if (entry.value) {
      sendWithoutEnter();
    }
    sendText("");
    entry.focus();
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

  // The steps of the extended Euclidean algorithm that page_main.cpp sends
  // once the dialogue has the pair: the modulus, the integer, their greatest
  // common divisor, the outcome and the inverse, then four numbers a row.
  // The outcomes in the order of src/euclidean_steps.h's InverseOutcome.
  const OUTCOMES = ["found", "integerIsZero", "notCoprime", "modulusIsOne"];

  function inFormula(number) {
    return number < 0 ? `(${number})` : `${number}`;
  }

  function showSteps(values) {
    const [modulus, integer, divisor, outcome, inverse] = values;
    const rows = [];
    for (let at = 5; at < values.length; at += 4) {
      rows.push(values.slice(at, at + 4));
    }
    stepsMethod.textContent =
      `Each row divides the remainder two rows up by the one just above it: q is the ` +
      `quotient and r what is left. Each remainder r is also ${modulus} \u00d7 s + ` +
      `${integer} \u00d7 t, with the s and t of its row.`;
    stepsRows.replaceChildren(...rows.map(([quotient, remainder, s, t], index) => {
      const row = document.createElement("tr");
      const step = document.createElement("th");
      step.scope = "row";
      step.textContent = index < 2 ? "start" : `${index - 1}`;
      row.append(step);
      for (const value of [index < 2 ? "" : quotient, remainder, s, t]) {
        const cell = document.createElement("td");
        cell.textContent = `${value}`;
        row.append(cell);
      }
      return row;
    }));
    const [, , s, t] = rows[rows.length - 2];
    const explanations = {
      found: `The last remainder before 0 is 1: ${modulus} and ${integer} have no common ` +
        `divisor but 1. Its row says ${modulus} \u00d7 ${inFormula(s)} + ${integer} ` +
        `\u00d7 ${inFormula(t)} = 1, so ${integer} \u00d7 ${inFormula(t)} leaves ` +
        `remainder 1 on division by ${modulus}. ` +
        (t < 0 ? `Adding ${modulus} to ${t} gives the inverse from 1 to ${modulus - 1}: ` +
                 `${inverse}.` : `The inverse is ${inverse}.`),
      notCoprime: `The last remainder before 0 is ${divisor}, the greatest common divisor ` +
        `of ${modulus} and ${integer}. It is above 1, so ${integer} times any number ` +
        `leaves a remainder that ${divisor} divides, never 1: there is no inverse.`,
      integerIsZero: `The integer is 0 modulo ${modulus}, and 0 times any number is 0: ` +
        `there is no inverse.`,
      modulusIsOne: "Modulo 1 every number leaves remainder 0, never 1: there is no inverse.",
    };
    stepsResult.textContent = explanations[OUTCOMES[outcome]];
    // Open beside a wide screen; on a phone's, asked for.
    stepsDetails.open = !window.matchMedia("(max-width: 40rem)").matches;
    steps.hidden = false;
  }

  // The run before, set apart above the screen, where a screen reader does
  // not read it again: the screen itself shows the new run alone.
  function keepEarlierRun() {
    if (!screen.textContent) {
      return;
    }
    const earlier = document.createElement("article");
    earlier.className = "earlier-run";
    earlier.setAttribute("aria-label", `Run ${earlierRuns.children.length + 1}`);
    const shown = document.createElement("pre");
    shown.append(...screen.childNodes);
    const ending = document.createElement("p");
    ending.append(...status.childNodes);
    earlier.append(shown, ending);
    earlierRuns.append(earlier);
    earlierRuns.hidden = false;
  }

  function setEntryLine(enabled) {
    for (const control of [entry, sendLine, endInput]) {
      control.disabled = !enabled;
    }
  }

  function showEnding(words, exitStatus) {
    const detail = document.createElement("small");
    detail.className = "exit-status";
    detail.textContent = exitStatus === undefined ? "" : ` (exit status ${exitStatus})`;
    status.replaceChildren(words, detail);
  }

  async function run(module) {
    keepEarlierRun();
    status.replaceChildren();
    steps.hidden = true;
    runAgain.hidden = true;
    sent = [];
    entry.value = "";
    decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    running = true;
    screen.setAttribute("aria-busy", "true");
    setEntryLine(true);
    entry.focus();
    let words;
    let exitStatus;
    try {
      exitStatus = await module.ccall("modinv_run", "number", [], [], {async: true});
      words = ENDINGS[exitStatus] || "modinv stopped.";
    } catch (error) {
      words = `modinv stopped with an error of its own: ${error}`;
    }
    running = false;
    screen.setAttribute("aria-busy", "false");
    setEntryLine(false);
    showEnding(words, exitStatus);
    runAgain.hidden = false;
    runAgain.focus();
  }

  // The module compiles as the page loads, and is ready, or has failed, at once.
  /* global createModinv */
  let ready;
  try {
    ready = createModinv({nextEntry, writeScreen, showSteps}).ready;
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
