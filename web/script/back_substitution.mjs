// The back-substitution as a student writes it by hand: from the last
// remainder before 0, which is 1, each remainder above it substituted by the
// division that left it, r[k] = r[k-2] - q[k] × r[k-1], and the terms
// collected, until 1 is the modulus times s plus the integer times t. Every
// coefficient stays within the modulus in size, so a number holds it exactly.

export const MINUS = "-";
export const TIMES = "\u00d7";

// A number as it stands in a formula: a negative one in parentheses.
export function signed(number) {
  return number < 0 ? `(${MINUS}${-number})` : `${number}`;
}

// One term after the first, or the first (`leading`): its sign as the
// operator, a coefficient of 1 left out.
function term(coefficient, value, leading) {
  const size = Math.abs(coefficient);
  const product = size === 1 ? value : `${size} ${TIMES} ${value}`;
  if (leading) {
    return coefficient < 0 ? `${MINUS}${product}` : product;
  }
  return `${coefficient < 0 ? MINUS : "+"} ${product}`;
}

function sum(terms) {
  return terms.map(([coefficient, value], at) => term(coefficient, value, at === 0)).join(" ");
}

// `rows` as the steps give them: each {quotient, remainder, s, t}, the modulus
// and the integer first, down to the remainder 0, the one before it 1. Gives
// the lines, the first "1 = …", each next "= …", the last in the form
// "modulus × s + integer × t", and that s and t.
export function backSubstitution(rows) {
  const remainders = rows.map((row) => row.remainder);
  const [modulus, integer] = remainders;
  const last = rows.length - 2;
  const finalForm = (s, t) => `= ${modulus} ${TIMES} ${signed(s)} + ${integer} ${TIMES} ${signed(t)}`;
  if (last < 2) {
    // The integer is 1 itself.
    return {lines: [`1 = ${modulus} ${TIMES} 0 + ${integer} ${TIMES} 1`], s: 0, t: 1};
  }
  // Two terms, each [coefficient, index of its remainder], in the order
  // written: 1 = r[last-2] - q[last] × r[last-1].
  let terms = [[1, last - 2], [-rows[last].quotient, last - 1]];
  const shown = (list) => list.map(([coefficient, index]) => [coefficient, remainders[index]]);
  // The division that left the 1, as its row writes it.
  const lines = [`1 = ${remainders[last - 2]} ${MINUS} ${rows[last].quotient} ${TIMES} ` +
    `${remainders[last - 1]}`];
  while (terms.some(([, index]) => index > 1)) {
    // The smaller remainder, the later one, by its division.
    const at = terms[0][1] > terms[1][1] ? 0 : 1;
    const [coefficient, index] = terms[at];
    const division = `(${remainders[index - 2]} ${MINUS} ${rows[index].quotient} ${TIMES} ` +
      `${remainders[index - 1]})`;
    const substituted = terms.map(([c, i], place) => (place === at
      ? term(c, division, place === 0) : term(c, remainders[i], place === 0)));
    lines.push(`= ${substituted.join(" ")}`);
    // c × (r[i-2] - q × r[i-1]) and the other term, which is c' × r[i-1].
    const other = terms[1 - at][0];
    const collected = [[coefficient, index - 2], [other - coefficient * rows[index].quotient, index - 1]];
    terms = at === 0 ? collected : [collected[1], collected[0]];
    lines.push(`= ${sum(shown(terms))}`);
  }
  const s = terms.find(([, index]) => index === 0)[0];
  const t = terms.find(([, index]) => index === 1)[0];
  lines.push(finalForm(s, t));
  return {lines, s, t};
}
