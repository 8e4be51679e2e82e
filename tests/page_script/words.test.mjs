import test from "node:test";
import assert from "node:assert/strict";
import {wordsOf} from "../../web/script/words.mjs";
import {stepsRecord, PAIRS} from "./steps.mjs";

const gcd = (a, b) => (b === 0n ? a : gcd(b, a % b));

// Each sentence whole, every number in it, from BigInt arithmetic here.
function expected(modulus, entered) {
  const m = BigInt(modulus);
  const e = BigInt(entered);
  const a = e >= 1n && e <= m ? e : ((e % m) + m) % m;
  const divisor = gcd(m, a);
  const has = m > 1n && a !== 0n && divisor === 1n;
  const said = {
    reduction: a === e ? null
      : `${e} ≡ ${a} (mod ${m}): ${e} and ${a} leave the same remainder on division by ${m}, so ` +
        (has ? "they have the same inverse." : "neither has an inverse."),
    heading: has ? "How the inverse was found" : "Why there is no inverse",
    method: "Each row divides the remainder two rows up by the one just above it: q is the " +
      "quotient and r what is left, as its division shows. Each remainder r is also " +
      `${m} × s + ${a} × t, with the s and t of its row.`,
  };
  if (m === 1n) {
    said.answer = `Modulo 1 every number is 0, so there is nothing to invert: ${e} has no inverse modulo 1.`;
    said.result = "Modulo 1 every number leaves remainder 0, never 1: there is no inverse.";
    said.summary = `1 and ${e}, no inverse`;
  } else if (a === 0n) {
    said.answer = `${m} divides ${e}, so ${e} is 0 modulo ${m}, and 0 × any number is 0, never 1: ` +
      `${e} has no inverse modulo ${m}.`;
    said.result = `The integer is 0 modulo ${m}, and 0 times any number is 0: there is no inverse.`;
    said.summary = `${m} and ${e}, no inverse`;
  } else if (divisor !== 1n) {
    said.answer = `${divisor} divides both ${m} and ${a}, so every multiple of ${a} leaves a ` +
      `remainder that ${divisor} divides, never 1: ${a} has no inverse modulo ${m}.`;
    said.result = `The last remainder before 0 is ${divisor}, the greatest common divisor of ${m} ` +
      `and ${a}. It is above 1, so ${a} times any number leaves a remainder that ${divisor} ` +
      "divides, never 1: there is no inverse.";
    said.summary = `${m} and ${e}, no inverse`;
  } else {
    // The inverse by Fermat-free search of the coefficient: x with a × x ≡ 1.
    let [oldR, r, oldT, t] = [m, a, 0n, 1n];
    while (r !== 0n) {
      const q = oldR / r;
      [oldR, r, oldT, t] = [r, oldR - q * r, t, oldT - q * t];
    }
    const inverse = ((oldT % m) + m) % m;
    const s = (1n - a * oldT) / m;
    const inFormula = (n) => (n < 0n ? `(${n})` : `${n}`);
    const product = a * inverse;
    said.answer = `The inverse of ${a} modulo ${m} is ${inverse}: ${a} × ${inverse} = ${product} = ` +
      `${product / m} × ${m} + 1.`;
    said.result = `The last remainder before 0 is 1: ${m} and ${a} have no common divisor but 1. ` +
      `Its row says ${m} × ${inFormula(s)} + ${a} × ${inFormula(oldT)} = 1, so ${a} × ` +
      `${inFormula(oldT)} leaves remainder 1 on division by ${m}. ` +
      (oldT < 0n ? `Adding ${m} to ${oldT} gives the inverse from 1 to ${m - 1n}: ${inverse}.`
        : `The inverse is ${inverse}.`);
    const minus = (n) => (n < 0n ? `-${-n}` : `${n}`);
    said.backSubstitutionEnd = `So ${a} × ${oldT < 0n ? `(-${-oldT})` : oldT} leaves remainder 1 ` +
      `on division by ${m}, and the inverse from 1 to ${m - 1n} is ` +
      (oldT < 1n ? `${minus(oldT)} + ${m} = ${inverse}` : `${inverse}`) +
      `. The table's last row before 0 has the same s = ${minus(s)} and t = ${minus(oldT)}.`;
    said.summary = `${m} and ${e}, inverse ${inverse}`;
  }
  return said;
}

test("every sentence, whole, for pairs of every outcome", () => {
  for (const [modulus, entered] of PAIRS) {
    const words = wordsOf(stepsRecord(modulus, entered));
    for (const [name, sentence] of Object.entries(expected(modulus, entered))) {
      assert.equal(words[name], sentence, `${modulus} and ${entered}: ${name}`);
    }
  }
});

test("the check's quotient is exact where a double's division rounds wrong", () => {
  // 2147483646 × 1073741823 is above 2^53; as doubles, the quotient by the
  // modulus comes out one too high.
  for (const [modulus, entered] of [[2147483647, 2147483646], [2147483647, -2147483648], [2147483629, 2147483628]]) {
    const {answer} = wordsOf(stepsRecord(modulus, entered));
    assert.equal(answer, expected(modulus, entered).answer, `${modulus} and ${entered}`);
  }
});
