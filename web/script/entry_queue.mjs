// The bridge to the program's reads: what was sent and is not yet read, each
// entry with its text to echo once the program reads it, and the field of
// the form or the link that it came from, if any. No DOM: the page tells it
// how to echo and how to show that the program waits.

const encoder = new TextEncoder();

export class EntryQueue {
  // `echo(text)` shows an entry as the program starts to read it;
  // `waiting(isWaiting)` tells when the program waits with nothing to read.
  constructor({echo, waiting}) {
    this.echo = echo;
    this.waiting = waiting;
    this.pending = [];
    this.wake = null;
    this.lastRead = null;
  }

  // A line with its newline (Enter), text without one (Ctrl-D after text),
  // or "" for the end of the input (Ctrl-D at the start of a line).
  send(text, field = null) {
    this.pending.push({bytes: encoder.encode(text), text, field, whole: true});
    if (this.wake) {
      this.wake();
      this.wake = null;
    }
  }

  // Drops whatever is not yet read, and what was read is judged no more;
  // with `thenEnd`, the input ends there.
  clear(thenEnd = false) {
    this.pending = [];
    this.lastRead = null;
    if (thenEnd) {
      this.send("");
    }
  }

  // Drops what the form or a link sent and the program has not yet read.
  dropFieldEntries() {
    this.pending = this.pending.filter((entry) => entry.field === null);
  }

  // The entry that the program has read the whole of last, if it came from a
  // field and the program has read nothing since: the program's output
  // since then says whether it took it.
  takeFinishedFieldEntry() {
    const finished = this.lastRead;
    if (!finished || finished.field === null || this.pending[0] === finished) {
      return null;
    }
    this.lastRead = null;
    return finished;
  }

  // Up to `capacity` bytes of the next entry, once there is one; an empty
  // array is the end of the input. Each entry is echoed when its first byte
  // is read, so that lines sent ahead each come after the prompt that reads
  // them.
  async next(capacity) {
    while (this.pending.length === 0) {
      this.waiting(true);
      await new Promise((resolve) => {
        this.wake = resolve;
      });
    }
    this.waiting(false);
    const next = this.pending[0];
    if (next.text) {
      this.echo(next.text);
      next.text = "";
    }
    this.lastRead = next;
    if (next.bytes.length <= capacity) {
      this.pending.shift();
      return next.bytes;
    }
    const part = next.bytes.subarray(0, capacity);
    next.bytes = next.bytes.subarray(capacity);
    return part;
  }
}
