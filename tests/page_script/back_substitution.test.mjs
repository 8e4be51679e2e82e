import test from "node:test";
import assert from "node:assert/strict";
import {backSubstitution} from "../../web/script/back_substitution.mjs";
import {stepsRecord, PAIRS} from "./steps.mjs";

// The value of a line's formula, "5 - 2 × (7 - 1 × 5)", in BigInt: sums of
// products of numbers and parenthesized sums, a leading minus allowed.
function valueOf(formula) {
  const tokens = formula.match(/\d+|[()×+-]/g);
  assert.equal(tokens.join(""), formula.replace(/\s/g, ""), `stray text in ${formula}`);
  let at = 0;
  const factor = () => {
    if (tokens[at] === "-") {
      at++;
      return -factor();
    }
    if (tokens[at] === "(") {
      at++;
      const value = sum();
      assert.equal(tokens[at++], ")", formula);
      return value;
    }
    assert.match(tokens[at], /^\d+$/, formula);
    return BigInt(tokens[at++]);
  };
  const product = () => {
    let value = factor();
    while (tokens[at] === "×") {
      at++;
      value *= factor();
    }
    return value;
  };
  const sum = () => {
    let value = product();
    while (tokens[at] === "+" || tokens[at] === "-") {
      value = tokens[at++] === "+" ? value + product() : value - product();
    }
    return value;
  };
  const value = sum();
  assert.equal(at, tokens.length, `left over in ${formula}`);
  return value;
}

// A fixed stream of 32-bit pairs, the same on every run.
function* randomPairs(count) {
  let state = 0x2545f491;
  const next = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return state >>> 0;
  };
  for (let i = 0; i < count; i++) {
    yield [(next() % 2147483646) + 2, next() - 2147483648];
  }
}

test("the hand method for 26 and 7, line by line", () => {
  const {lines, s, t} = backSubstitution(stepsRecord(26, 7).rows);
  assert.deepEqual(lines, [
    "1 = 5 - 2 × 2",
    "= 5 - 2 × (7 - 1 × 5)",
    "= 3 × 5 - 2 × 7",
    "= 3 × (26 - 3 × 7) - 2 × 7",
    "= 3 × 26 - 11 × 7",
    "= 26 × 3 + 7 × (-11)",
  ]);
  assert.deepEqual([s, t], [3, -11]);
});

test("every line equals 1, each from the division above it, down to the table's s and t", () => {
  const pairs = [...PAIRS, ...randomPairs(3000)];
  let checked = 0;
  for (const [modulus, entered] of pairs) {
    const record = stepsRecord(modulus, entered);
    if (record.outcome !== "found") {
      continue;
    }
    const {lines, s, t} = backSubstitution(record.rows);
    const what = `${modulus} and ${entered}`;
    assert.match(lines[0], /^1 = /, what);
    lines.slice(1).forEach((line) => assert.match(line, /^= /, what));
    for (const line of lines) {
      assert.equal(valueOf(line.replace(/^1? ?= /, "")), 1n, `${what}: ${line}`);
    }
    const row = record.rows[record.rows.length - 2];
    assert.deepEqual([s, t], [row.s, row.t], what);
    const last = `= ${record.modulus} × ${s < 0 ? `(-${-s})` : s} + ${record.integer} × ` +
      `${t < 0 ? `(-${-t})` : t}`;
    assert.equal(lines[lines.length - 1], lines.length > 1 ? last : `1 ${last}`, what);
    // Each substitution replaces one remainder by the division that left it:
    // two lines for each division above the last.
    const divisions = record.rows.length - 3;
    assert.equal(lines.length, divisions < 1 ? 1 : 2 * divisions, what);
    checked++;
  }
  assert.ok(checked > 1000, `only ${checked} pairs had an inverse`);
});
