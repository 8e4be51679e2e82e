// A link to a pair, #modulus=M&integer=A, and the pair of a link: each value
// as text, as typed, a "+" included (not as a form's encoding, where "+" is
// a blank).

export function linkTo(modulus, integer) {
  return `#modulus=${encodeURIComponent(modulus)}&integer=${encodeURIComponent(integer)}`;
}

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text; // a "%" that starts no escape stands for itself
  }
}

// The pair that a fragment names, each as one typed line (what follows a
// line break in it is not typed), or null.
export function pairInFragment(fragment) {
  const named = new Map();
  for (const part of fragment.replace(/^#/, "").split("&")) {
    const equals = part.indexOf("=");
    if (equals > 0 && !named.has(part.slice(0, equals))) {
      named.set(part.slice(0, equals), decoded(part.slice(equals + 1)));
    }
  }
  if (!named.has("modulus") || !named.has("integer")) {
    return null;
  }
  return ["modulus", "integer"].map((name) => named.get(name).split(/\r\n|\r|\n/)[0]);
}
