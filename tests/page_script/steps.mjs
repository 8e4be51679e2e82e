// The extended Euclidean algorithm written again here, in BigInt, as the
// independent computation that the page's words are held to: the record that
// page_main.cpp sends for a pair, as the dialogue gives it to the inverse.

export function stepsRecord(modulus, entered) {
  const m = BigInt(modulus);
  const e = BigInt(entered);
  // The dialogue leaves an integer from 1 to the modulus alone and reduces any other.
  const integer = e >= 1n && e <= m ? e : ((e % m) + m) % m;
  const rows = [{quotient: 0n, remainder: m, s: 1n, t: 0n}, {quotient: 0n, remainder: integer, s: 0n, t: 1n}];
  while (rows[rows.length - 1].remainder !== 0n) {
    const [before, last] = rows.slice(-2);
    const quotient = before.remainder / last.remainder;
    rows.push({quotient, remainder: before.remainder - quotient * last.remainder,
               s: before.s - quotient * last.s, t: before.t - quotient * last.t});
  }
  const divisor = rows[rows.length - 2];
  let outcome = "found";
  if (m === 1n) {
    outcome = integer === 1n ? "modulusIsOne" : "integerIsZero";
  } else if (integer === 0n) {
    outcome = "integerIsZero";
  } else if (divisor.remainder !== 1n) {
    outcome = "notCoprime";
  }
  const inverse = outcome === "found" ? ((divisor.t % m) + m) % m : 0n;
  const number = (value) => Number(value);
  return {
    modulus: number(m), entered: number(e), integer: number(integer),
    greatestCommonDivisor: number(divisor.remainder), inverse: number(inverse), outcome,
    rows: rows.map((row) => Object.fromEntries(Object.entries(row).map(([k, v]) => [k, number(v)]))),
  };
}

// Pairs of every outcome: the worked example, the limits, the longest chain,
// an integer of 1, no inverse for each reason.
export const PAIRS = [
  [26, -19], [26, 7], [26, 33], [26, 1], [26, 25], [7, 3], [2, 1], [1836311903, 1134903170],
  [2147483647, -2147483648], [2147483646, 2147483645], [2147483647, 2147483646],
  [26, 13], [26, 52], [26, 26], [26, -13], [35, -14], [1, -7], [1, 5], [1, 1], [26, 0],
];
