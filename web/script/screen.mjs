// The screen: what the program writes and the entries it reads, in order,
// each stretch of one kind (output, error, entry) one span that grows without
// copying what it holds. It keeps the same as data, for the history.

export class Screen {
  constructor(element, keepInView) {
    this.element = element;
    this.keepInView = keepInView;
    this.start();
  }

  start() {
    this.element.replaceChildren();
    this.parts = [];
    this.writtenSinceEntry = "";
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

export function spanOf({kind, text}) {
  const part = document.createElement("span");
  part.className = kind;
  part.textContent = text;
  return part;
}
