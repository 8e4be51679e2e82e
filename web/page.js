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
  const findings = document.getElementById("findings");
  const findingsReduction = document.getElementById("findings-reduction");
  const findingsAnswer = document.getElementById("findings-answer");
  const runLink = document.getElementById("run-link");
  const examples = document.querySelectorAll("#examples button");

  const STANDARD_ERROR = 2;
  // How a run ended, in plain words, by its exit status.
  const ENDINGS = {
    0: "modinv has finished: its answer is above.",
    1: "The input ended before a number was entered.",
    2: "Something failed: the input could not be read, or the output could not be written.",
  };
  const encoder = new TextEncoder();
  const endOfInput = new Uint8Array(0);

  // What was sent and is not yet read, each with its text to echo when the
  // program reads it; endOfInput stands for Ctrl-D.
  let sent = [];
  let wake = null; // ends the wait of a read that found nothing sent
  let decoders = {};
  let running = false;
  let pairToEnter = null; // the pair of a link or an example, for the next run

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
    send(text ? {bytes: encoder.encode(text), text} : {bytes: endOfInput, text: ""});
  }

  // While the program waits for an entry, the screen is not busy: what it
  // shows is complete until the next entry is sent. An entry is echoed when
  // the program reads it, so that lines pasted or sent ahead each come
  // after the prompt that reads them, as typed one by one.
  async function nextEntry(capacity) {
    while (sent.length === 0) {
      screen.setAttribute("aria-busy", "false");
      await new Promise((resolve) => {
        wake = resolve;
      });
    }
    screen.setAttribute("aria-busy", "true");
    const next = sent[0];
    show(next.text, "entry");
    next.text = "";
    if (next.bytes.length <= capacity) {
      sent.shift();
      return next.bytes;
    }
    const part = next.bytes.subarray(0, capacity);
    next.bytes = next.bytes.subarray(capacity);
    return part;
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
  // once the dialogue has the pair: the modulus, the integer as entered and
  // as reduced, their greatest common divisor, the outcome and the inverse,
  // then four numbers a row. The outcomes in the order of
  // src/euclidean_steps.h's InverseOutcome.
  const OUTCOMES = ["found", "integerIsZero", "notCoprime", "modulusIsOne"];
  const TIMES = "\u00d7";

  function inFormula(number) {
    return number < 0 ? `(${number})` : `${number}`;
  }

  function linkTo(modulus, integer) {
    return `#modulus=${encodeURIComponent(modulus)}&integer=${encodeURIComponent(integer)}`;
  }

  // Each division as a student writes it: the remainder two rows up is the
  // quotient times the one just above, plus what is left.
  function division(rows, index) {
    const [quotient, remainder] = rows[index];
    return `${rows[index - 2][1]} = ${quotient} ${TIMES} ${rows[index - 1][1]} + ${remainder}`;
  }

  function stepRow(rows, index, divisorRow) {
    const [quotient, remainder, s, t] = rows[index];
    const row = document.createElement("tr");
    const step = document.createElement("th");
    step.scope = "row";
    step.textContent = index < 2 ? "start" : `${index - 1}`;
    row.append(step);
    const labels = ["q", "r", "s", "t", "Division"];
    const cells = [index < 2 ? "" : quotient, remainder, s, t, index < 2 ? "" : division(rows, index)];
    cells.forEach((value, column) => {
      const cell = document.createElement("td");
      cell.dataset.label = labels[column];
      cell.textContent = `${value}`;
      row.append(cell);
    });
    if (index === divisorRow) {
      row.className = "divisor";
      const note = document.createElement("strong");
      note.className = "divisor-note";
      note.textContent = ` (the greatest common divisor, ${remainder})`;
      row.lastChild.append(note);
    }
    return row;
  }

  // The answer with its check, exact for every 32-bit pair: the product
  // reaches 2^62, beyond a double, so it is a BigInt.
  function answerWithItsCheck(modulus, integer, inverse) {
    const product = BigInt(integer) * BigInt(inverse);
    const quotient = product / BigInt(modulus);
    return `The inverse of ${integer} modulo ${modulus} is ${inverse}: ` +
      `${integer} ${TIMES} ${inverse} = ${product} = ${quotient} ${TIMES} ${modulus} + 1.`;
  }

  function noInverse(modulus, entered, integer, divisor, outcome) {
    if (modulus === 1) {
      return `Modulo 1 every number is 0, so there is nothing to invert: ${entered} has ` +
        `no inverse modulo 1.`;
    }
    if (outcome === "integerIsZero") {
      return `${modulus} divides ${entered}, so ${entered} is 0 modulo ${modulus}, and 0 ` +
        `${TIMES} any number is 0, never 1: ${entered} has no inverse modulo ${modulus}.`;
    }
    return `${divisor} divides both ${modulus} and ${integer}, so every multiple of ` +
      `${integer} leaves a remainder that ${divisor} divides, never 1: ${integer} has no ` +
      `inverse modulo ${modulus}.`;
  }

  function showSteps(values) {
    const [modulus, entered, integer, divisor, outcomeIndex, inverse] = values;
    const outcome = OUTCOMES[outcomeIndex];
    const rows = [];
    for (let at = 6; at < values.length; at += 4) {
      rows.push(values.slice(at, at + 4));
    }
    findingsReduction.hidden = entered === integer;
    findingsReduction.textContent =
      `${entered} \u2261 ${integer} (mod ${modulus}): ${entered} and ${integer} leave the ` +
      `same remainder on division by ${modulus}, so they have the same inverse.`;
    findingsAnswer.textContent = outcome === "found"
      ? answerWithItsCheck(modulus, integer, inverse)
      : noInverse(modulus, entered, integer, divisor, outcome);
    runLink.href = linkTo(modulus, entered);
    findings.hidden = false;

    stepsMethod.textContent =
      `Each row divides the remainder two rows up by the one just above it: q is the ` +
      `quotient and r what is left, as its division shows. Each remainder r is also ` +
      `${modulus} ${TIMES} s + ${integer} ${TIMES} t, with the s and t of its row.`;
    const divisorRow = rows.length - 2;
    stepsRows.replaceChildren(...rows.map((_, index) => stepRow(rows, index, divisorRow)));
    const [, , s, t] = rows[divisorRow];
    const explanations = {
      found: `The last remainder before 0 is 1: ${modulus} and ${integer} have no common ` +
        `divisor but 1. Its row says ${modulus} ${TIMES} ${inFormula(s)} + ${integer} ` +
        `${TIMES} ${inFormula(t)} = 1, so ${integer} ${TIMES} ${inFormula(t)} leaves ` +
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
    stepsResult.textContent = explanations[outcome];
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
    ending.className = "status";
    ending.append(...status.childNodes);
    earlier.append(shown, ending);
    // What it found and its steps, as they were: copies without the ids of
    // the live ones, which the next run fills, and styled as they are by
    // their classes.
    for (const part of [findings, steps]) {
      if (!part.hidden) {
        const copy = part.cloneNode(true);
        for (const element of [copy, ...copy.querySelectorAll("[id]")]) {
          element.removeAttribute("id");
        }
        for (const labelled of copy.querySelectorAll("[aria-labelledby]")) {
          labelled.removeAttribute("aria-labelledby");
        }
        copy.querySelector("details")?.setAttribute("open", "");
        earlier.append(copy);
      }
    }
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
    findings.hidden = true;
    runAgain.hidden = true;
    sent = [];
    entry.value = "";
    decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    running = true;
    screen.setAttribute("aria-busy", "true");
    setEntryLine(true);
    if (pairToEnter) {
      // Entered as if typed, each read when the program asks for it.
      for (const value of pairToEnter) {
        sendText(value + "\n");
      }
      pairToEnter = null;
    }
    let words;
    let exitStatus;
    try {
      // The run shows its greeting before its first read waits; the entry
      // takes the focus after that, so that the page is laid out once for
      // both.
      const runEnds = module.ccall("modinv_run", "number", [], [], {async: true});
      entry.focus();
      exitStatus = await runEnds;
      words = ENDINGS[exitStatus] || "modinv stopped.";
    } catch (error) {
      words = `modinv stopped with an error of its own: ${error}`;
    }
    running = false;
    screen.setAttribute("aria-busy", "false");
    setEntryLine(false);
    showEnding(words, exitStatus);
    runAgain.hidden = false;
    if (pairToEnter) {
      run(module);
      return;
    }
    runAgain.focus();
  }

  // The pair that the page's address names, #modulus=M&integer=A, each as
  // one typed line (what follows a line break in it is not typed).
  function pairInAddress() {
    const named = new URLSearchParams(window.location.hash.slice(1));
    if (!named.has("modulus") || !named.has("integer")) {
      return null;
    }
    return ["modulus", "integer"].map((name) => named.get(name).split(/\r\n|\r|\n/)[0]);
  }

  // A fresh run for a pair: the run under way, if any, ends as the input
  // does, and is kept above with the others.
  function runOn(module, pair) {
    pairToEnter = pair;
    if (running) {
      sent = [{bytes: endOfInput, text: ""}];
      if (wake) {
        wake();
        wake = null;
      }
    } else {
      run(module);
    }
  }

  // For browsers before Uint8Array.fromBase64.
  function bytesOfBase64(text) {
    const deflated = atob(text);
    const bytes = new Uint8Array(deflated.length);
    for (let i = 0; i < deflated.length; i++) {
      bytes[i] = deflated.charCodeAt(i);
    }
    return bytes;
  }

  async function readWhole(readable) {
    const reader = readable.getReader();
    const chunks = [];
    let size = 0;
    for (let chunk = await reader.read(); !chunk.done; chunk = await reader.read()) {
      chunks.push(chunk.value);
      size += chunk.value.length;
    }
    const whole = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      whole.set(chunk, at);
      at += chunk.length;
    }
    return whole;
  }

  // The module is in the page deflated, in base64 (make_page.py), and the
  // browser's DecompressionStream inflates it. Its output is read here
  // chunk by chunk, which takes only promises, and so is done before the
  // page has loaded; a Response's arrayBuffer() waited, in Firefox, until
  // after. Once inflated, the module compiles at once, and is ready, or has
  // failed.
  /* global createModinv */
  async function inflatedModule() {
    const text = document.getElementById("module-code").textContent;
    const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(text) : bytesOfBase64(text);
    const inflator = new DecompressionStream("deflate");
    const writer = inflator.writable.getWriter();
    const [, inflated] = await Promise.all([
      writer.write(bytes).then(() => writer.close()),
      readWhole(inflator.readable),
    ]);
    return inflated;
  }
  const ready = inflatedModule().then(
    (wasmBinary) => createModinv({wasmBinary, nextEntry, writeScreen, showSteps}).ready);
  ready.then((module) => {
    runAgain.addEventListener("click", () => run(module));
    for (const example of examples) {
      example.addEventListener("click", () => {
        const link = linkTo(example.dataset.modulus, example.dataset.integer);
        if (window.location.hash === link) {
          runOn(module, pairInAddress());
        } else {
          window.location.hash = link;
        }
      });
    }
    window.addEventListener("hashchange", () => {
      const pair = pairInAddress();
      if (pair) {
        runOn(module, pair);
      }
    });
    pairToEnter = pairInAddress();
    run(module);
  }, (error) => {
    status.textContent = `modinv could not start in this browser: ${error}`;
  });
})();
