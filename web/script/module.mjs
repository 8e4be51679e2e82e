// The program's module (page_main.cpp) and its runs: instantiated with the
// page's three functions, which it imports from "page". A read waits for the
// page's entry without blocking the page, as Binaryen's Asyncify makes it
// able to: the read starts the wait and unwinds the module's stack into the
// module's waiting stack; the run, back here, waits for the entry, rewinds
// the stack and calls the module again, which comes back to the read, which
// this time gives the entry. emcc's own runtime does the same in a script of
// 6 kB, which took half a millisecond longer to start the module in WebKit,
// and asyncify-wasm's synchronous instance fails (docs/performance.md).

// asyncify_get_state()'s answers.
const UNWINDING = 1;
const REWINDING = 2;

// A 64-bit integer in little-endian order, within 2^53 in size.
function wideAt(view, at) {
  return view.getUint32(at, true) + view.getInt32(at + 4, true) * 4294967296;
}

// The steps' record, as page_main.cpp lays it out in the module's memory: the
// greatest common divisor at `divisor`, the outcome's name in `outcome` and
// `count` rows of four 64-bit numbers from `rows`. Its names in quotes, which
// the closure compiler leaves as they are.
export function stepsRecordOf(buffer, {modulus, entered, integer, divisor, inverse, outcome, rows, count}) {
  const view = new DataView(buffer);
  const record = {
    "modulus": modulus, "entered": entered, "integer": integer,
    "greatestCommonDivisor": wideAt(view, divisor), "inverse": inverse,
    "outcome": new TextDecoder().decode(new Uint8Array(buffer, outcome.at, outcome.length)),
    "rows": [],
  };
  for (let at = rows; at < rows + count * 32; at += 32) {
    record["rows"].push({"quotient": wideAt(view, at), "remainder": wideAt(view, at + 8),
                         "s": wideAt(view, at + 16), "t": wideAt(view, at + 24)});
  }
  return record;
}

// The module, ready to run. `nextEntry(capacity)` gives a promise of the next
// entry's bytes; `writeScreen(stream, bytes)` and `showSteps(record)` show.
export function startModule(code, {nextEntry, writeScreen, showSteps}) {
  let exports = null;
  let waitingStack = 0;
  let entry = null; // while a read waits, the promise of its entry's length; then the length
  const memory = () => exports["memory"].buffer;
  const page = {
    "read": (buffer, capacity) => {
      if (exports["asyncify_get_state"]() === REWINDING) {
        exports["asyncify_stop_rewind"]();
        return entry;
      }
      entry = nextEntry(capacity).then((bytes) => {
        new Uint8Array(memory()).set(bytes, buffer);
        return bytes.length;
      });
      exports["asyncify_start_unwind"](waitingStack);
      return 0; // not seen: the module unwinds from here
    },
    "write": (stream, text, length) => writeScreen(stream, new Uint8Array(memory(), text, length)),
    "showSteps": (modulus, entered, integer, divisor, inverse, outcome, outcomeLength, rows, count) =>
      showSteps(stepsRecordOf(memory(), {modulus, entered, integer, divisor, inverse,
                                         outcome: {at: outcome, length: outcomeLength}, rows, count})),
  };
  const imports = {
    "page": page,
    // What the C library calls at an abort. (The module's memory does not
    // grow: the dialogue reads a line of any length in pieces.)
    "wasi_snapshot_preview1": {
      "proc_exit": (status) => {
        throw new WebAssembly.RuntimeError(`the module stopped with status ${status}`);
      },
    },
  };
  ({exports} = new WebAssembly.Instance(new WebAssembly.Module(code), imports));
  exports["_initialize"]();
  waitingStack = exports["modinv_waiting_stack"]();
  return {
    // One run of the dialogue, to its exit status; the greeting is shown
    // before this returns.
    async run() {
      let status = exports["modinv_run"]();
      while (exports["asyncify_get_state"]() === UNWINDING) {
        exports["asyncify_stop_unwind"]();
        entry = await entry;
        exports["asyncify_start_rewind"](waitingStack);
        status = exports["modinv_run"]();
      }
      return status;
    },
  };
}
