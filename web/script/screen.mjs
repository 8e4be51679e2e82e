// The screen: what the program writes and the entries it reads, in order,
// each stretch of one kind (output, error, entry) one span that grows without
// copying what it holds. It keeps the same as data, for the history.

import {spanOf} from "./spans.mjs";

const STANDARD_ERROR = 2;

export class Screen {
  // `keepInView()` is called after each change, to keep the entry line in view.
  constructor(element, keepInView) {
    this.element = element;
    this.keepInView = keepInView;
    this.start();
  }

  start() {
    this.element.replaceChildren();
    this.parts = [];
    this.writtenSinceEntry = "";
    // The program's two streams, each decoded as it comes: a character may
    // come in two writes.
    this.decoders = {1: new TextDecoder(), 2: new TextDecoder()};
  }

  // What the program wrote on `stream`, 1 or 2, as bytes.
  write(stream, bytes) {
    const text = this.decoders[stream].decode(bytes, {stream: true});
    this.show(text, stream === STANDARD_ERROR ? "error" : "output");
  }

  // A flush with nothing to write shows nothing.
  show(text, kind) {
    if (!text) {
      return;
    }
    // When the greeting first shows, on the page's own clock, for
    // bench/page_load.py in any engine.
    if (performance.getEntriesByName("modinv-greeting").length === 0) {
      performance.mark("modinv-greeting");
    }
    this.writtenSinceEntry = kind === "entry" ? "" : this.writtenSinceEntry + text;
    const last = this.parts[this.parts.length - 1];
    if (last && last.kind === kind) {
      last.text += text;
      this.element.lastChild.firstChild.appendData(text);
    } else {
      this.parts.push({kind, text});
      this.element.append(spanOf({kind, text}));
    }
    this.element.scrollTop = this.element.scrollHeight;
    this.keepInView();
  }

  get text() {
    return this.parts.map((part) => part.text).join("");
  }
}
