// The messages between the page and the worker that runs the program: one
// table, read by both sides. Each side sends through `poster` and receives
// through `receiver`, which refuse a type the table does not have, and a
// side that handles fewer or more types than the table gives it fails at
// start-up, so page and worker cannot drift apart.
//
// Every message is a plain object { type, ...fields }; the fields are listed
// here beside each type.

// From the page to the worker.
export const toWorker = Object.freeze({
  start: 'files: [name, Uint8Array][]: the folder; replay: [name, Uint8Array][] or null: a check\'s replay; starts the program in the folder, or in the replay\'s own',
  line: 'bytes: Uint8Array: one console line, without its line end',
  eof: 'the end of the console input (Ctrl-D at an empty line)',
  shown: 'size: number: so many bytes of output are shown on the terminal',
  'view-shown': 'shown: boolean: whether the page shows the data-path view',
  interrupt: 'Stop or Ctrl-C: a run ends after its current step',
  put: 'name, bytes: Uint8Array: the page wrote a file of the folder',
  delete: 'name: the page deleted a file of the folder',
  asm: 'id, args: string[]: run torix5-asm with args on the folder',
  'asm-language': 'asks for the words of the microassembler\'s language',
  'source-kind': 'id, name: is the folder\'s source name for MM or for CM?',
  'sources-wanted': 'wanted: boolean: whether the page wants cm-sources',
});

// From the worker to the page.
export const toPage = Object.freeze({
  out: 'bytes: Uint8Array: console output',
  file: 'name, bytes: Uint8Array: the program wrote a file of the folder',
  gone: 'name: the program removed a file of the folder',
  read: 'name: the program opened a file of the folder for reading (once a session for each)',
  waiting: 'fileName: boolean: the program waits for a console line; a file name when true',
  busy: 'the program has taken a line and works',
  view: 'json: string: a picture of the machine for the data-path view',
  ended: 'the program has ended (E, or the end of its input)',
  failed: 'text: the program could not start',
  log: 'text: a line the module printed outside the console',
  'asm-done': 'id, status, out: Uint8Array, err: Uint8Array, ms: the torix5-asm command of asm id has ended',
  'asm-words': 'json: string: the words of the microassembler\'s language by kind',
  'source-kind-is': 'id, kind: 1 for a main-memory source, 0 for a microprogram, -1 unreadable',
  'cm-sources': 'json: string: CMAR, the break points and the source lines of the microprogram in CM',
});

function check(table, type, side) {
  if (!Object.prototype.hasOwnProperty.call(table, type)) {
    throw new Error(`${side}: "${type}" is no message of the page and worker`);
  }
}

// A sender of `table`'s messages to `target` (a Worker, or the worker's
// global scope): post(type, fields, transfer).
export function poster(table, target, side) {
  return (type, fields = {}, transfer = []) => {
    check(table, type, side);
    target.postMessage({ type, ...fields }, transfer);
  };
}

// A message event handler that calls handlers[type](message). `handlers`
// must handle exactly the types of `table`.
export function receiver(table, handlers, side) {
  const missing = Object.keys(table).filter((type) => typeof handlers[type] !== 'function');
  const unknown = Object.keys(handlers).filter((type) => !Object.prototype.hasOwnProperty.call(table, type));
  if (missing.length || unknown.length) {
    throw new Error(`${side}: handles not the messages of the table` +
      (missing.length ? `; missing: ${missing.join(' ')}` : '') +
      (unknown.length ? `; unknown: ${unknown.join(' ')}` : ''));
  }
  return (event) => {
    const message = event.data;
    check(table, message && message.type, side);
    handlers[message.type](message);
  };
}
