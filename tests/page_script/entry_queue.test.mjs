import test from "node:test";
import assert from "node:assert/strict";
import {EntryQueue} from "../../web/script/entry_queue.mjs";

function queueWithScreen() {
  const shown = [];
  const waits = [];
  const queue = new EntryQueue({echo: (text) => shown.push(text), waiting: (w) => waits.push(w)});
  return {queue, shown, waits};
}
const text = (bytes) => new TextDecoder().decode(bytes);

test("entries are read in order, each echoed once as its first byte is read", async () => {
  const {queue, shown} = queueWithScreen();
  queue.send("26\n");
  queue.send("-19\n");
  assert.deepEqual(shown, [], "echoed before it was read");
  assert.equal(text(await queue.next(100)), "26\n");
  assert.deepEqual(shown, ["26\n"]);
  assert.equal(text(await queue.next(2)), "-1");
  assert.equal(text(await queue.next(2)), "9\n");
  assert.deepEqual(shown, ["26\n", "-19\n"]);
});

test("a read waits until an entry is sent, saying so; the end of input is no bytes", async () => {
  const {queue, waits} = queueWithScreen();
  const read = queue.next(10);
  assert.deepEqual(waits, [true]);
  queue.send("");
  assert.equal((await read).length, 0);
  assert.deepEqual(waits, [true, false]);
});

test("a cleared queue that ends gives the end of input next, and nothing before", async () => {
  const {queue} = queueWithScreen();
  queue.send("7\n");
  queue.clear(true);
  assert.equal((await queue.next(10)).length, 0);
});

test("a field's entry is judged once read whole, and the others of the fields dropped", async () => {
  const {queue} = queueWithScreen();
  queue.send("0\n", "modulus");
  queue.send("5\n", "integer");
  assert.equal(queue.takeFinishedFieldEntry(), null, "judged before it was read");
  await queue.next(1);
  assert.equal(queue.takeFinishedFieldEntry(), null, "judged while half read");
  await queue.next(10);
  assert.equal(queue.takeFinishedFieldEntry().field, "modulus");
  assert.equal(queue.takeFinishedFieldEntry(), null, "judged twice");
  queue.dropFieldEntries();
  queue.send("26\n");
  assert.equal(text(await queue.next(10)), "26\n", "the integer of the form was entered");
});

test("a field's entry read whole in one run is not judged in the next", async () => {
  const {queue} = queueWithScreen();
  queue.send("5 x\n", "integer");
  await queue.next(10);
  queue.clear();
  queue.send("26\n", "modulus");
  assert.equal(queue.takeFinishedFieldEntry(), null);
});
