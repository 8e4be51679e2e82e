// The page around the program, the second of its two scripts: the runs on
// the terminal that start.mjs made (a screen that shows what a terminal
// would, the program's output with each entry echoed where it was typed, and
// an entry line that sends what is typed as a terminal sends it), and a
// form, links and examples that enter a pair as if typed; what each run
// found, and the runs before it. The program's module (module.mjs) asks for
// entries (nextEntry), writes output (writeScreen) and sends the steps
// (showSteps).

import {refusalOf} from "./refusals.mjs";
import {earlierRunOf, findingsOf, stepsOf, labelOf} from "./runs.mjs";
import {wordsOf} from "./words.mjs";
import {linkTo, pairInFragment} from "./links.mjs";

const terminal = window.modinvTerminal;
const {screen, queue, entry} = terminal;
const byId = (id) => document.getElementById(id);
const screenElement = byId("screen");
const entryControls = [entry, byId("send-line"), byId("end-input")];
const status = byId("status");
const runAgain = byId("run-again");
const afterEnd = byId("after-end");
const announcer = byId("announcer");
const findings = byId("findings");
const steps = byId("steps");
const earlierRuns = byId("earlier-runs");
const earlierList = byId("earlier-runs-list");
const pairForm = byId("pair-form");
const FIELDS = ["modulus", "integer"];
const fields = FIELDS.map((name) => byId(`form-${name}`));
const refusals = FIELDS.map((name) => byId(`form-${name}-refusal`));

// How a run ended, in plain words, by its exit status.
const ENDINGS = {
  0: "modinv has finished: its answer is above.",
  1: "The input ended before a number was entered.",
  2: "Something failed: the input could not be read, or the output could not be written.",
};

let current = null; // the record of the run under way, or of the last
let kept = 0; // the runs kept above, which number the next
let nextPair = null; // a pair to start once the run under way has stopped

const address = (fragment) => window.location.href.split("#")[0] + fragment;

function markRefused(field, message) {
  const at = FIELDS.indexOf(field);
  fields[at].setAttribute("aria-invalid", "true");
  refusals[at].textContent = `Not taken: ${message}`;
  refusals[at].hidden = false;
  fields[at].focus();
}

function clearMarks() {
  fields.forEach((field, at) => {
    field.removeAttribute("aria-invalid");
    refusals[at].hidden = true;
  });
}

// Before each read: a value from the form or a link that the dialogue has
// read whole is judged by what it wrote since; where it was refused, the
// rest is not entered, and the run waits at the prompt, as the console would.
function nextEntry(capacity) {
  const finished = queue.takeFinishedFieldEntry();
  if (finished) {
    const refusal = refusalOf(finished.field, screen.writtenSinceEntry);
    if (refusal) {
      queue.dropFieldEntries();
      markRefused(finished.field, refusal);
    }
  }
  return queue.next(capacity);
}

function writeScreen(stream, bytes) {
  if (!current.stoppedFor) {
    screen.write(stream, bytes);
  }
}

function showSteps(record) {
  current.steps = record;
  const {heading, parts} = stepsOf(record, {live: true, level: 2});
  byId("findings-body").replaceChildren(
    ...findingsOf(record, {live: true, address: address(linkTo(record.modulus, record.entered))}));
  findings.hidden = false;
  byId("steps-heading").textContent = heading;
  byId("steps-body").replaceChildren(...parts);
  // Open beside a wide screen; on a phone's, asked for.
  byId("steps-details").open = !window.matchMedia("(max-width: 40rem)").matches;
  steps.hidden = false;
  if (!current.pair) {
    fields[0].value = `${record.modulus}`;
    fields[1].value = `${record.entered}`;
  }
}

// The run before, above the screen, drawn from its record. A run that the
// page stopped before anything was typed into it, or to start the same pair
// again, is not kept: it would only repeat the greeting or the run after it.
function keepEarlierRun() {
  if (!current || !current.parts.length) {
    return;
  }
  const stopped = current.stoppedFor;
  const typed = current.parts.some((part) => part.kind === "entry");
  const {steps: found} = current;
  const same = stopped && ((current.pair && current.pair.join() === stopped.join()) ||
    (found && Number(stopped[0]) === found.modulus && Number(stopped[1]) === found.entered));
  if (stopped && (!typed || same)) {
    return;
  }
  earlierList.append(earlierRunOf(current, address(current.steps
    ? linkTo(current.steps.modulus, current.steps.entered) : "")));
  earlierRuns.hidden = false;
  kept++;
}

function showEnding(words, detail) {
  const small = document.createElement("small");
  small.className = "exit-status";
  small.textContent = detail;
  status.replaceChildren(words, small);
  current.ending = {words, detail};
}

// What the last run left on the page, cleared for the next; the page as
// loaded has nothing of it, and its first run comes sooner without this.
function clearLastRun() {
  keepEarlierRun();
  screen.start();
  status.replaceChildren();
  announcer.textContent = "";
  afterEnd.hidden = true;
  steps.hidden = findings.hidden = runAgain.hidden = true;
  queue.clear();
  entry.value = "";
  clearMarks();
}

// A run, or, with `started`, the promise of its exit status, the first run,
// which start.mjs started.
async function run(module, pair = null, started = null) {
  if (current) {
    clearLastRun();
  }
  current = {number: kept + 1, pair, steps: null, stoppedFor: null};
  current.parts = screen.parts;
  terminal.running = true;
  screenElement.setAttribute("aria-busy", "true");
  entryControls.forEach((control) => (control.disabled = false));
  if (pair) {
    // Entered as if typed, each read when the program asks for it.
    pair.forEach((value, at) => {
      fields[at].value = value;
      queue.send(value + "\n", FIELDS[at]);
    });
  }
  let words;
  let exitStatus;
  try {
    // The run shows its greeting before its first read waits; the entry
    // takes the focus after that, so that the page is laid out once for both.
    const runEnds = started || module.run();
    entry.focus();
    exitStatus = await runEnds;
    words = ENDINGS[exitStatus] || "modinv stopped.";
  } catch (error) {
    words = `modinv stopped with an error of its own: ${error}`;
  }
  terminal.running = false;
  screenElement.setAttribute("aria-busy", "false");
  entryControls.forEach((control) => (control.disabled = true));
  if (current.stoppedFor) {
    // The page's own act, not the end of the user's input.
    showEnding(`Stopped to start ${current.stoppedFor.join(" and ")}.`, "");
  } else {
    showEnding(words, exitStatus === undefined ? "" : ` (exit status ${exitStatus})`);
  }
  if (nextPair) {
    const pair = nextPair;
    nextPair = null;
    run(module, pair);
    return;
  }
  runAgain.hidden = false;
  runAgain.focus();
  // Said once: the worded answer, where there is one.
  announcer.textContent = current.steps && exitStatus === 0
    ? `${labelOf(current)}. ${wordsOf(current.steps).answer}` : "";
}

// A fresh run for a pair: the run under way, if any, is stopped, by the page
// and not as the input's end, and kept above with the others.
function runOn(module, pair) {
  if (terminal.running) {
    nextPair = pair;
    current.stoppedFor = pair;
    queue.clear(true);
  } else {
    run(module, pair);
  }
}

// A pair opened as a link does: the address becomes its link, and a link
// that is the address already runs again.
function openPair(module, pair) {
  const link = linkTo(...pair);
  if (window.location.hash === link) {
    runOn(module, pairInFragment(link));
  } else {
    window.location.hash = link;
  }
}

terminal.started.then(({module, firstRun}) => {
  // The first run, started with its greeting, is this page's from here on.
  run(module, window.location.hash ? pairInFragment(window.location.hash) : null, firstRun);
  terminal.takeOver({nextEntry, writeScreen, showSteps});
  runAgain.addEventListener("click", () => run(module));
  for (const example of document.querySelectorAll("#examples button")) {
    example.addEventListener("click", () =>
      openPair(module, [example.dataset.modulus, example.dataset.integer]));
  }
  pairForm.addEventListener("submit", (event) => {
    event.preventDefault();
    const empty = fields.findIndex((field) => !field.value.trim());
    if (empty >= 0) {
      markRefused(FIELDS[empty], "the field is empty.");
      return;
    }
    openPair(module, fields.map((field) => field.value));
  });
  document.addEventListener("click", (event) => {
    const link = event.target.closest("a[href^='#modulus=']");
    if (link) {
      event.preventDefault();
      openPair(module, pairInFragment(link.getAttribute("href")));
    }
  });
  byId("clear-history").addEventListener("click", () => {
    earlierList.replaceChildren();
    earlierRuns.hidden = true;
    (terminal.running ? entry : runAgain).focus();
  });
  // Keys typed after a run's end, outside the fields: Enter starts the next
  // run, as at the focused "Run again"; any other is answered with how to.
  document.addEventListener("keydown", (event) => {
    const onControl = event.target.closest("button, a, summary");
    if (terminal.running || event.ctrlKey || event.altKey || event.metaKey || event.target.closest("input")) {
      return;
    }
    if (event.key === "Enter" && !onControl) {
      event.preventDefault();
      runAgain.click();
    } else if (event.key.length === 1 && event.key !== " ") {
      afterEnd.hidden = false;
    }
  });
  window.addEventListener("hashchange", () => {
    const pair = pairInFragment(window.location.hash);
    if (pair) {
      runOn(module, pair);
    }
  });
}, (error) => {
  status.textContent = `modinv could not start in this browser: ${error}`;
});
