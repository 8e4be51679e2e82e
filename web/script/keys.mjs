// The entry line's keys: Enter sends the line with its newline; Ctrl-D,
// wherever the focus is, sends the text so far, or, on an empty entry, ends
// the input, as on a terminal; pasted lines are entered one after another.

export function attachKeys({entryLine, entry, endInput, send}) {
  entryLine.addEventListener("submit", (event) => {
    event.preventDefault();
    send(entry.value + "\n");
    entry.value = "";
  });

  function sendWithoutEnter() {
    send(entry.value);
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
    send("");
    entry.focus();
  });

  // What follows the last pasted newline stays in the entry, as a terminal
  // keeps it on the line.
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
      send(line + "\n");
    }
  });
}
