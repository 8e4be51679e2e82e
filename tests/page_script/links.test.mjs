import test from "node:test";
import assert from "node:assert/strict";
import {linkTo, pairInFragment} from "../../web/script/links.mjs";

test("a link's values are read as typed", () => {
  const cases = [
    ["#modulus=26&integer=-19", ["26", "-19"]],
    ["#modulus=26&integer=+19", ["26", "+19"]],
    ["#modulus=26&integer=%2B19", ["26", "+19"]],
    ["#integer=5&modulus=7", ["7", "5"]],
    ["#modulus=2%206&integer=1", ["2 6", "1"]],
    ["#modulus=26%0A3&integer=1", ["26", "1"]],
    ["#modulus=100%&integer=1", ["100%", "1"]],
    ["#modulus=26", null],
    ["", null],
  ];
  for (const [fragment, pair] of cases) {
    assert.deepEqual(pairInFragment(fragment), pair, fragment);
  }
});

test("a link made for a pair gives that pair back", () => {
  for (const pair of [["26", "-19"], ["26", "+19"], ["a&b", "c=d"], ["1 2", "%"]]) {
    assert.deepEqual(pairInFragment(linkTo(...pair)), pair, pair.join());
  }
});
