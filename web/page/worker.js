// Runs the simulator's page module (torix5-page.js) in a Worker, so that the
// page never waits on it. The page sends the operator's lines, Stop and the
// folder's changes; the program's output, the files it writes, the
// pictures for the data-path view and its state go back (messages.js).
import { toWorker, toPage, poster, receiver } from './messages.js';
import { makeWorkingFolder } from './worker-folder.js';

importScripts('torix5-page.js');

const post = poster(toPage, self, 'worker');
const folder = '/work';
let program = null;            // the module object, once started
const lines = [];              // lines typed ahead: Uint8Array, or null for end of input
let lineWaiter = null;
const known = new Map();       // name -> {stamp, size, bytes} as last sent to the page
let lastSync = 0;
const syncInterval = 200;      // ms: files and the view reach the page at most 5 times a second

// Zero-delay yields: a MessageChannel message is a fresh task, never held
// back like a nested timer.
const channel = new MessageChannel();
const pauseResolvers = [];
channel.port1.onmessage = () => { const resume = pauseResolvers.shift(); if (resume) resume(); };

function equalBytes(a, b) {
  if (!a || a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

// Sends every file of the folder that changed since the last call, and the
// names of the ones that are gone.
function syncFiles() {
  if (!program) return;
  const FS = program.FS;
  const seen = new Set();
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = folder + '/' + name;
    let stat;
    try { stat = FS.stat(path); } catch (e) { continue; }
    if (!FS.isFile(stat.mode)) continue;
    seen.add(name);
    const stamp = stat.mtime.getTime();
    const before = known.get(name);
    if (before && before.stamp === stamp && before.size === stat.size) continue;
    const bytes = workersOwn(() => FS.readFile(path));
    if (before && before.size === bytes.length && equalBytes(before.bytes, bytes)) {
      before.stamp = stamp;
      continue;
    }
    known.set(name, { stamp, size: bytes.length, bytes });
    post('file', { name, bytes: bytes.slice() });
  }
  for (const name of [...known.keys()]) {
    if (!seen.has(name)) { known.delete(name); post('gone', { name }); }
  }
}

// The files of the folder the program opens for reading, each told to the
// page once (a share link takes them by default). Every open of the
// program's goes through FS.open; the worker's own reads (syncFiles, and the
// editor's and the view's looks at the sources: workersOwn) are left out.
let workerReads = false;
function workersOwn(act) {
  workerReads = true;
  try { return act(); } finally { workerReads = false; }
}
function noteReads(FS) {
  const told = new Set();
  const open = FS.open;
  FS.open = function (path, flags, ...rest) {
    const stream = open.call(this, path, flags, ...rest);
    const reading = typeof flags === 'string' ? flags === 'r' : (flags & 3) === 0;   // O_RDONLY
    const name = stream.path.startsWith(folder + '/') ? stream.path.slice(folder.length + 1) : null;
    if (!workerReads && reading && name && !name.includes('/') && !told.has(name)) {
      told.add(name);
      post('read', { name });
    }
    return stream;
  };
}

// The data-path view's picture, when the module has it and the page shows
// the view.
let viewShown = false;
function sendView() {
  if (!viewShown || !program || typeof program._torix5_view_json !== 'function') return;
  try {
    post('view', { json: workersOwn(() => program.UTF8ToString(program._torix5_view_json())) });
  } catch (e) { /* a view that cannot be formed is left out */ }
}

// For the editor: CMAR, the break points and the source lines of the
// microprogram in CM (web/cm_sources.h), whenever the console waits for a
// line and they changed, while the page has an editor open.
let sourcesWanted = false;
let sourcesSent = '';
function sendSources() {
  if (!sourcesWanted || !program || typeof program._torix5_cm_sources !== 'function') return;
  const text = workersOwn(() => program.UTF8ToString(program._torix5_cm_sources()));
  if (text === sourcesSent) return;
  sourcesSent = text;
  post('cm-sources', { json: text });
}

// Runs the microassembler's command (torix5-asm's arguments) on the folder:
// the same code, files and messages as the native torix5-asm. The files it
// writes reach the page at once.
function assemblerCommand(args) {
  const heap = () => program.HEAPU8;
  const encoder = new TextEncoder();
  const blocks = args.map((arg) => {
    const bytes = encoder.encode(arg);
    const at = program._malloc(bytes.length + 1);
    heap().set(bytes, at);
    heap()[at + bytes.length] = 0;
    return at;
  });
  const table = program._malloc(4 * Math.max(1, blocks.length));
  blocks.forEach((at, i) => { program.HEAPU32[(table >> 2) + i] = at; });
  const status = program._torix5_asm_command(blocks.length, table);
  for (const at of blocks) program._free(at);
  program._free(table);
  const take = (data, size) => heap().slice(data, data + size);
  const out = take(program._torix5_asm_output(), program._torix5_asm_output_size());
  const err = take(program._torix5_asm_messages(), program._torix5_asm_messages_size());
  syncFiles();
  sourcesSent = '';
  if (lineWaiter) sendSources();
  return { status, out, err };
}

function sendNow() {
  lastSync = Date.now();
  syncFiles();
  sendView();
}

// Output the page's terminal has not shown yet. A run that writes faster than
// the terminal can show (a trace run listing every step) waits at its next
// yield until the terminal has caught up, so the page's queue stays short.
const outputAhead = 256 * 1024;
let unshown = 0;
let shownWaiter = null;

// What the module's console binding (web_console.cpp) calls.
const host = {
  write(bytes) {
    unshown += bytes.length;
    post('out', { bytes }, [bytes.buffer]);
  },
  // asksFileName: the line answers a prompt for a file name (Tab completes).
  async nextLine(asksFileName) {
    sendNow();
    sendSources();
    if (lines.length === 0) {
      post('waiting', { fileName: Boolean(asksFileName) });
      while (lines.length === 0) await new Promise((resolve) => { lineWaiter = resolve; });
    }
    post('busy');
    return lines.shift();
  },
  async pause() {
    if (Date.now() - lastSync >= syncInterval) sendNow();
    await new Promise((resolve) => { pauseResolvers.push(resolve); channel.port2.postMessage(0); });
    while (unshown > outputAhead) await new Promise((resolve) => { shownWaiter = resolve; });
  },
  ended() {
    sendNow();
    post('ended');
  },
};

function wake() {
  if (lineWaiter) { const resume = lineWaiter; lineWaiter = null; resume(); }
}

// replay: the files of a check's replay, or null. A replay's session runs
// in a folder of its own beside the page's folder (which stays as it is, and
// whose files it never sees), as the replay is run natively: in its folder.
function start(files, replay) {
  const moduleArg = {
    torix5Host: host,
    print: (text) => post('log', { text }),
    printErr: (text) => post('log', { text }),
    preRun: [() => {
      const FS = moduleArg.FS;
      makeWorkingFolder(FS, folder, files);
      if (replay) {
        FS.mkdir('/replay');
        for (const [name, bytes] of replay) FS.writeFile('/replay/' + name, bytes);
        FS.chdir('/replay');
      }
      program = moduleArg;
      for (const name of FS.readdir(folder)) {
        if (name === '.' || name === '..') continue;
        const path = folder + '/' + name;
        const bytes = FS.readFile(path);
        known.set(name, { stamp: FS.stat(path).mtime.getTime(), size: bytes.length, bytes });
      }
      noteReads(FS);
    }],
  };
  // createTorix5 is the module's factory, from torix5-page.js.
  createTorix5(moduleArg).catch((error) => post('failed', { text: String(error) }));
}

self.onmessage = receiver(toWorker, {
  start({ files, replay }) { start(files, replay || null); },
  line({ bytes }) { lines.push(bytes); wake(); },
  eof() { lines.push(null); wake(); },
  shown({ size }) {
    unshown -= size;
    if (shownWaiter && unshown <= outputAhead) { const resume = shownWaiter; shownWaiter = null; resume(); }
  },
  'view-shown'({ shown }) {
    viewShown = Boolean(shown);
    if (viewShown && lineWaiter) sendView();     // the picture at the prompt, at once
  },
  asm({ id, args }) {
    // Answered even before the program has started, so a caller never waits in vain.
    const started = performance.now();
    const reply = program ? assemblerCommand(args) : { status: -1, out: new Uint8Array(0), err: new Uint8Array(0) };
    post('asm-done', { id, ...reply, ms: performance.now() - started }, [reply.out.buffer, reply.err.buffer]);
  },
  'asm-language'() {
    post('asm-words', { json: program ? program.UTF8ToString(program._torix5_asm_language()) : '' });
  },
  'source-kind'({ id, name }) {
    let kind = -1;
    if (program) {
      const bytes = new TextEncoder().encode(name);
      const at = program._malloc(bytes.length + 1);
      program.HEAPU8.set(bytes, at);
      program.HEAPU8[at + bytes.length] = 0;
      kind = workersOwn(() => program._torix5_asm_source_kind(at));
      program._free(at);
    }
    post('source-kind-is', { id, kind });
  },
  'sources-wanted'({ wanted }) {
    sourcesWanted = Boolean(wanted);
    sourcesSent = '';
    if (sourcesWanted && lineWaiter) sendSources();
  },
  interrupt() { if (program && program._torix5_web_interrupt) program._torix5_web_interrupt(); },
  put({ name, bytes }) {
    if (!program) return;
    const path = folder + '/' + name;
    program.FS.writeFile(path, bytes);
    known.set(name, { stamp: program.FS.stat(path).mtime.getTime(), size: bytes.length, bytes });
  },
  delete({ name }) {
    if (!program) return;
    try { program.FS.unlink(folder + '/' + name); } catch (e) { /* already gone */ }
    known.delete(name);
  },
}, 'worker');
