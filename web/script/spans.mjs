// A stretch of the screen, output, error or entry, as the element that shows
// it: on the live screen and on an earlier run's.

export function spanOf({kind, text}) {
  const part = document.createElement("span");
  part.className = kind;
  part.textContent = text;
  return part;
}
