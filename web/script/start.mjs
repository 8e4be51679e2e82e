// The first of the page's two scripts, and the smaller: the terminal, the
// screen and the entry line with its keys, over the program's module, whose
// first run it starts as soon as the module is ready. The greeting and the
// entry line so come before the rest of the page's script (main.mjs, most of
// its code) has been read, which takes Firefox most of a millisecond
// (docs/performance.md). main.mjs then takes the run over, through
// window.modinvTerminal: until it has, the module's output goes to the
// screen, and the module's first read waits.

import {EntryQueue} from "./entry_queue.mjs";
import {Screen} from "./screen.mjs";
import {attachKeys} from "./keys.mjs";
import {inflatedModule} from "./loading.mjs";
import {startModule} from "./module.mjs";

const byId = (id) => document.getElementById(id);
const screenElement = byId("screen");
const entry = byId("entry");
const entryLine = byId("entry-line");
// The whole entry line, its buttons too, which a narrow window puts on a row
// under the entry.
const screen = new Screen(screenElement, () => entryLine.scrollIntoView({block: "nearest"}));
const queue = new EntryQueue({
  echo: (text) => screen.show(text, "entry"),
  waiting: (isWaiting) => screenElement.setAttribute("aria-busy", `${!isWaiting}`),
});

// main.mjs's nextEntry, writeScreen and showSteps, once it has taken over.
let page = null;
let tookOver;
const takenOver = new Promise((resolve) => {
  tookOver = resolve;
});

const terminal = {
  screen,
  queue,
  entry,
  // Whether a run is under way, which the entry line's keys send to.
  running: false,
  takeOver(functions) {
    page = functions;
    tookOver();
  },
  // The module and the promise of its first run's exit status, in an object,
  // so that waiting for the module is not waiting for its run.
  started: inflatedModule(byId("module-code").textContent).then((code) => {
    const module = startModule(code, {
      nextEntry: (capacity) => (page ? page.nextEntry(capacity) :
        takenOver.then(() => page.nextEntry(capacity))),
      writeScreen: (stream, bytes) => (page ? page.writeScreen(stream, bytes) : screen.write(stream, bytes)),
      // Only once the dialogue has read a pair, and so after main.mjs took over.
      showSteps: (record) => page.showSteps(record),
    });
    terminal.running = true;
    // The run shows its greeting before its first read waits; the entry
    // takes the focus after that, so that the page is laid out once for both.
    const firstRun = module.run();
    entry.focus();
    return {module, firstRun};
  }),
};

attachKeys({
  entryLine,
  entry,
  endInput: byId("end-input"),
  send: (text) => terminal.running && queue.send(text),
});

window.modinvTerminal = terminal;
