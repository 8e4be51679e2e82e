import test from "node:test";
import assert from "node:assert/strict";
import {refusalOf} from "../../web/script/refusals.mjs";

test("the dialogue's own words say whether it took a value, and why not", () => {
  const cases = [
    ["modulus", "OK, the modulus entered was: 26.\n\nNow the Integer", null],
    ["modulus", "Natural numbers are positive Integers (i.e. not including zero).\nEnter the modulus (a Natural number): ",
     "Natural numbers are positive Integers (i.e. not including zero)."],
    ["modulus", "Enter the modulus (a Natural number): ", "Enter the modulus (a Natural number):"],
    ["modulus", "The entry is not a whole number from -2147483648 to 2147483647.\nEnter the modulus",
     "The entry is not a whole number from -2147483648 to 2147483647."],
    ["integer", "\nMain(): The calculated multiplicative inverse of the number is: 15.\n\nPress Enter...", null],
    ["integer", "Now the Integer entered can be negative, but it must be non-zero.\nIt must",
     "Now the Integer entered can be negative, but it must be non-zero."],
  ];
  for (const [field, written, refusal] of cases) {
    assert.equal(refusalOf(field, written), refusal, `${field}: ${written}`);
  }
});
