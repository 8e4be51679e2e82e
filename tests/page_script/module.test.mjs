import test from "node:test";
import assert from "node:assert/strict";
import {stepsRecordOf} from "../../web/script/module.mjs";
import {stepsRecord} from "./steps.mjs";

// A module's memory as page_main.cpp leaves it for the page: the greatest
// common divisor, the outcome's name and the rows, each number 64-bit
// little-endian, at addresses of its own.
function memoryHolding(expected) {
  const buffer = new ArrayBuffer(4096);
  const view = new DataView(buffer);
  const divisor = 8;
  const outcome = {at: 16, length: expected.outcome.length};
  new Uint8Array(buffer, outcome.at).set(new TextEncoder().encode(expected.outcome));
  const rows = 64;
  expected.rows.forEach((row, index) => {
    ["quotient", "remainder", "s", "t"].forEach((name, column) => {
      view.setBigInt64(rows + index * 32 + column * 8, BigInt(row[name]), true);
    });
  });
  view.setBigInt64(divisor, BigInt(expected.greatestCommonDivisor), true);
  return {buffer, at: {divisor, outcome, rows, count: expected.rows.length}};
}

test("the steps are read from the module's memory as it lays them out", () => {
  const long = stepsRecord("1836311903", "1134903170");
  const cases = [
    // A long chain, its coefficients large and of both signs.
    long,
    // Numbers whose low half has its top bit set, or that are negative.
    {...long, outcome: "notCoprime", greatestCommonDivisor: 4294967295,
     rows: [{quotient: 4294967295, remainder: 3000000000, s: -2147483648, t: -4294967295}]},
  ];
  for (const expected of cases) {
    const {buffer, at} = memoryHolding(expected);
    const read = stepsRecordOf(buffer, {modulus: expected.modulus, entered: expected.entered,
                                        integer: expected.integer, inverse: expected.inverse, ...at});
    const asNumbers = (row) => Object.fromEntries(Object.entries(row).map(([k, v]) => [k, Number(v)]));
    assert.deepEqual(read.rows, expected.rows.map(asNumbers), "the rows");
    assert.equal(read.greatestCommonDivisor, Number(expected.greatestCommonDivisor), "the divisor");
    assert.equal(read.outcome, expected.outcome, "the outcome");
    assert.deepEqual([read.modulus, read.entered, read.integer, read.inverse],
                     [expected.modulus, expected.entered, expected.integer, expected.inverse]);
  }
});
