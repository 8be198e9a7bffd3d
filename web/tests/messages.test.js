// The table of the page-worker messages (web/page/messages.js): what the
// two sides send and handle is checked against it.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');

const load = () => import('../page/messages.js');

test('a sender posts only the table\'s types, as { type, ...fields } with the transfer list', async () => {
  const { toWorker, toPage, poster } = await load();
  const sent = [];
  const target = { postMessage: (message, transfer) => sent.push([message, transfer]) };
  const bytes = new Uint8Array([1, 2, 3]);
  poster(toWorker, target, 'page')('line', { bytes }, [bytes.buffer]);
  poster(toPage, target, 'worker')('waiting');
  assert.deepStrictEqual(sent, [[{ type: 'line', bytes }, [bytes.buffer]], [{ type: 'waiting' }, []]]);
  // A type of the other direction, or of none, is refused and nothing is sent.
  assert.throws(() => poster(toWorker, target, 'page')('out', { bytes }), /page: "out" is no message/);
  assert.throws(() => poster(toPage, target, 'worker')('line'), /worker: "line" is no message/);
  assert.throws(() => poster(toPage, target, 'worker')('wait'), /"wait" is no message/);
  assert.strictEqual(sent.length, 2);
});

test('a receiver must handle exactly its direction\'s types, and refuses others arriving', async () => {
  const { toWorker, toPage, receiver } = await load();
  const all = (table, act) => Object.fromEntries(Object.keys(table).map((type) => [type, act]));
  const got = [];
  const onMessage = receiver(toPage, all(toPage, (message) => got.push(message)), 'page');
  onMessage({ data: { type: 'file', name: 'A.LPT', bytes: new Uint8Array(1) } });
  onMessage({ data: { type: 'ended' } });
  assert.deepStrictEqual(got.map((m) => m.type), ['file', 'ended']);
  assert.throws(() => onMessage({ data: { type: 'line' } }), /page: "line" is no message/);
  assert.throws(() => onMessage({ data: null }), /is no message/);

  const { ended, ...missingOne } = all(toPage, () => {});
  assert.throws(() => receiver(toPage, missingOne, 'page'), /missing: ended$/);
  assert.throws(() => receiver(toWorker, { ...all(toWorker, () => {}), out() {} }, 'worker'), /unknown: out$/);
  // The two directions share no type, so a message cannot be taken for the
  // other side's.
  assert.deepStrictEqual(Object.keys(toWorker).filter((type) => type in toPage), []);
});
