// What a run found, in words: pure functions of the record of its steps that
// page_main.cpp sends, {modulus, entered, integer, greatestCommonDivisor,
// inverse, outcome, rows}. Why there is no inverse is the outcome's, as the
// program decided it.

import {backSubstitution, signed, MINUS, TIMES} from "./back_substitution.mjs";

// The answer with its check, exact for every 32-bit pair: the product
// reaches 2^62, beyond a double, so it is a BigInt.
function answerWithItsCheck({modulus, integer, inverse}) {
  const product = BigInt(integer) * BigInt(inverse);
  const quotient = product / BigInt(modulus);
  return `The inverse of ${integer} modulo ${modulus} is ${inverse}: ` +
    `${integer} ${TIMES} ${inverse} = ${product} = ${quotient} ${TIMES} ${modulus} + 1.`;
}

function inFormula(number) {
  return number < 0 ? `(${number})` : `${number}`;
}

// For each outcome: the answer, the steps' heading, and the sentence under
// the table.
const OUTCOMES = {
  found: (record, [s, t]) => ({
    answer: answerWithItsCheck(record),
    heading: "How the inverse was found",
    result: `The last remainder before 0 is 1: ${record.modulus} and ${record.integer} have ` +
      `no common divisor but 1. Its row says ${record.modulus} ${TIMES} ${inFormula(s)} + ` +
      `${record.integer} ${TIMES} ${inFormula(t)} = 1, so ${record.integer} ${TIMES} ` +
      `${inFormula(t)} leaves remainder 1 on division by ${record.modulus}. ` +
      (t < 0 ? `Adding ${record.modulus} to ${t} gives the inverse from 1 to ` +
               `${record.modulus - 1}: ${record.inverse}.` : `The inverse is ${record.inverse}.`),
  }),
  integerIsZero: ({modulus, entered}) => ({
    answer: `${modulus} divides ${entered}, so ${entered} is 0 modulo ${modulus}, and 0 ` +
      `${TIMES} any number is 0, never 1: ${entered} has no inverse modulo ${modulus}.`,
    heading: "Why there is no inverse",
    result: `The integer is 0 modulo ${modulus}, and 0 times any number is 0: ` +
      `there is no inverse.`,
  }),
  notCoprime: ({modulus, integer, greatestCommonDivisor: divisor}) => ({
    answer: `${divisor} divides both ${modulus} and ${integer}, so every multiple of ` +
      `${integer} leaves a remainder that ${divisor} divides, never 1: ${integer} has no ` +
      `inverse modulo ${modulus}.`,
    heading: "Why there is no inverse",
    result: `The last remainder before 0 is ${divisor}, the greatest common divisor ` +
      `of ${modulus} and ${integer}. It is above 1, so ${integer} times any number ` +
      `leaves a remainder that ${divisor} divides, never 1: there is no inverse.`,
  }),
  modulusIsOne: ({entered}) => ({
    answer: `Modulo 1 every number is 0, so there is nothing to invert: ${entered} has ` +
      `no inverse modulo 1.`,
    heading: "Why there is no inverse",
    result: "Modulo 1 every number leaves remainder 0, never 1: there is no inverse.",
  }),
};

// The back-substitution's closing line: the coefficient t brought into the
// range 1 to modulus - 1, and the check against the table's row.
function backSubstitutionEnd({modulus, integer, inverse}, {s, t}, row) {
  const written = (number) => (number < 0 ? `${MINUS}${-number}` : `${number}`);
  const brought = t < 1 ? `${written(t)} + ${modulus} = ${inverse}` : `${t}`;
  const agrees = row.s === s && row.t === t;
  return `So ${integer} ${TIMES} ${signed(t)} leaves remainder 1 on division by ${modulus}, ` +
    `and the inverse from 1 to ${modulus - 1} is ${brought}. ` +
    (agrees ? `The table's last row before 0 has the same s = ${written(s)} and ` +
              `t = ${written(t)}.` : `The table's last row before 0 has s = ${written(row.s)} ` +
              `and t = ${written(row.t)}, another pair of coefficients.`);
}

export function wordsOf(record) {
  const {modulus, entered, integer, outcome, rows} = record;
  const divisorRow = rows[rows.length - 2];
  const found = outcome === "found";
  // Modulo 1 every number is 0, whichever way the program found none: the
  // modulus's own sentence says so.
  const words = OUTCOMES[modulus === 1 ? "modulusIsOne" : outcome](record, [divisorRow.s, divisorRow.t]);
  words.reduction = entered === integer ? null
    : `${entered} \u2261 ${integer} (mod ${modulus}): ${entered} and ${integer} leave the ` +
      `same remainder on division by ${modulus}, so ` +
      (found ? "they have the same inverse." : "neither has an inverse.");
  words.method = `Each row divides the remainder two rows up by the one just above it: q is ` +
    `the quotient and r what is left, as its division shows. Each remainder r is also ` +
    `${modulus} ${TIMES} s + ${integer} ${TIMES} t, with the s and t of its row.`;
  if (found) {
    const substitution = backSubstitution(rows);
    words.backSubstitution = substitution.lines;
    words.backSubstitutionEnd = backSubstitutionEnd(record, substitution, divisorRow);
  }
  words.summary = `${modulus} and ${entered}, ` + (found ? `inverse ${record.inverse}` : "no inverse");
  return words;
}

// Each division as a student writes it: the remainder two rows up is the
// quotient times the one just above, plus what is left.
export function divisionOf(rows, index) {
  const {quotient, remainder} = rows[index];
  return `${rows[index - 2].remainder} = ${quotient} ${TIMES} ${rows[index - 1].remainder} + ` +
    `${remainder}`;
}
