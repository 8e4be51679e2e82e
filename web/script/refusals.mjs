// What the dialogue's output after a value from a field says of it: null if
// it took the value, else the dialogue's own words of refusal, the first line
// it wrote after it (the prompt again, where it wrote nothing else). A
// modulus is taken once the dialogue confirms it; an integer once it gets to
// its closing pause.
export function refusalOf(field, writtenSince) {
  const taken = field === "modulus" ? "OK, the modulus entered was: " : "Press Enter...";
  if (writtenSince.includes(taken)) {
    return null;
  }
  const firstLine = writtenSince.split("\n").find((line) => line.trim() !== "");
  return firstLine ? firstLine.trim() : "The dialogue still waits for this number.";
}
