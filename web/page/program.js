// The link to the program, which runs in a Worker (worker.js): starts it on
// the folder, passes typed lines, Stop and the page's changes of the folder
// to it, and takes its output, the files it writes, its pictures for the
// data-path view and its state from it (the messages of messages.js).
//
// It also tells whether the program waits at its ">>" prompt: it asked for
// a line, its output ends with ">>", and no line has been sent since. The
// 'torix5-state' event of window says when that changes.
import { toWorker, toPage, poster, receiver } from './messages.js';
import { bytesToText, textToBytes } from './bytes.js';
import { notice, setState } from './notice.js';

// Output is written to the terminal in pieces of this size, so that its
// parsing leaves room for the page's other events; the program hears when
// each piece has been shown.
const outputPiece = 16 * 1024;

export function createProgram({ folder, terminal }) {
  let worker = null;
  let post = null;
  let ended = false;
  let linesAwaited = 0;        // how many times the program waited for a line
  let viewShown = false;
  let outputTail = '';         // the last two characters of the output
  let atPrompt = false;
  // What the session has done, for a share link's defaults: the files of
  // the folder the program has read (load files, the card deck), and the
  // lines sent to it.
  let filesRead = new Set();
  let linesSent = [];
  let sourcesWanted = false;
  const asmWaiting = new Map();   // id -> resolve of an assemble() in flight
  let asmNext = 0;
  let languageWaiters = [];

  function setAtPrompt(value) {
    if (atPrompt === value) return;
    atPrompt = value;
    window.dispatchEvent(new CustomEvent('torix5-state'));
  }

  function handlers(from, send) {
    return {
      out({ bytes }) {
        if (bytes.length > 0) outputTail = (outputTail + String.fromCharCode(...bytes.subarray(-2))).slice(-2);
        for (let at = 0; at < bytes.length; at += outputPiece) {
          const piece = bytes.subarray(at, at + outputPiece);
          terminal.write(bytesToText(piece), () => { if (from === worker) send('shown', { size: piece.length }); });
        }
      },
      file({ name, bytes }) { folder.put(name, bytes, 'program'); },
      read({ name }) { filesRead.add(name); },
      gone({ name }) { folder.remove(name, 'program'); },
      waiting({ fileName }) {
        ++linesAwaited;
        terminal.completeFrom(fileName ? folder.names() : null);
        setState('waiting for a line');
        setAtPrompt(outputTail === '>>');
      },
      busy() { setState('working'); setAtPrompt(false); terminal.completeFrom(null); },
      view({ json }) {
        let detail;
        try { detail = JSON.parse(json); } catch (e) { return; }   // not JSON: left out
        window.dispatchEvent(new CustomEvent('torix5-view', { detail }));
      },
      ended() {
        setAtPrompt(false);
        ended = true;
        from.terminate();
        worker = null;
        post = null;
        setState('ended');
        terminal.write('\r\n[The session has ended. Press Enter for a new one.]\r\n');
      },
      'asm-done'({ id, status, out, err, ms }) {
        const done = asmWaiting.get(id);
        asmWaiting.delete(id);
        if (done) done({ status, out, err, ms });
      },
      'asm-words'({ json }) {
        const waiters = languageWaiters;
        languageWaiters = [];
        let words = null;
        try { words = json ? JSON.parse(json) : null; } catch (e) { /* not JSON: none */ }
        for (const resolve of waiters) resolve(words);
      },
      'source-kind-is'({ id, kind }) {
        const done = asmWaiting.get(id);
        asmWaiting.delete(id);
        if (done) done(kind);
      },
      'cm-sources'({ json }) {
        let detail;
        try { detail = JSON.parse(json); } catch (e) { return; }   // not JSON: left out
        window.dispatchEvent(new CustomEvent('torix5-cm-sources', { detail }));
      },
      failed({ text }) { notice('The simulator could not start: ' + text); },
      log({ text }) { console.log(text); },
    };
  }

  // replay: the files of a check's replay, for a session in its folder.
  function start(replay = null) {
    ended = false;
    filesRead = new Set();
    linesSent = [];
    const started = new Worker('worker.js');
    const send = poster(toWorker, started, 'page');
    // What a session ended by restart() still had on its way (output, files,
    // its end) is left out.
    const handle = handlers(started, send);
    for (const [type, act] of Object.entries(handle)) {
      handle[type] = (message) => { if (started === worker) act(message); };
    }
    started.onmessage = receiver(toPage, handle, 'page');
    started.onerror = (event) => notice('The simulator stopped: ' + event.message);
    worker = started;
    post = send;
    post('start', { files: folder.entries(), replay });
    post('view-shown', { shown: viewShown });
    post('sources-wanted', { wanted: sourcesWanted });
  }

  // The page's own changes of the folder reach the program's folder.
  folder.onChange(({ name, bytes, origin }) => {
    if (origin !== 'page' || !post) return;
    if (bytes) post('put', { name, bytes });
    else post('delete', { name });
  });

  return {
    start: () => start(),
    // Ends the session (whatever it is doing) and starts a new one on the
    // folder as it is now, saying so on the terminal with `why`; given the
    // files of a check's replay ([name, Uint8Array][]), in the replay's own
    // folder instead (its lines are for the caller to type; the replay's
    // last line, E, ends that session, and the next is on the folder again).
    restart(why, replay = null) {
      setAtPrompt(false);
      if (worker) worker.terminate();
      worker = null;
      post = null;
      terminal.write(`\r\n[${why}]\r\n`);
      start(replay);
    },
    // Sends one console line; after the end of a session, starts a new one.
    sendLine(text) {
      setAtPrompt(false);
      if (ended) { start(); return; }
      const bytes = textToBytes(text);
      linesSent.push(bytes);
      if (post) post('line', { bytes });
    },
    filesRead: () => [...filesRead],
    linesSent: () => linesSent.slice(),
    // Stop, Ctrl-C: a run ends after its current step.
    interrupt() { if (post) post('interrupt'); },
    endInput() { if (post) post('eof'); },
    waits: () => linesAwaited,
    ended: () => ended,
    atPrompt: () => atPrompt && !ended,
    // Whether the data-path view is shown: the program makes its pictures
    // only then.
    showView(shown) {
      viewShown = Boolean(shown);
      if (post) post('view-shown', { shown: viewShown });
    },
    // Runs torix5-asm's command with `args` on the folder, in the worker:
    // resolves to {status, out, err, ms} (its standard output and error as
    // bytes, and the milliseconds it took there). The files it writes come
    // back as any file the program writes.
    assemble(args) {
      return new Promise((resolve) => {
        if (!post) { resolve({ status: -1, out: new Uint8Array(0), err: new Uint8Array(0), ms: 0 }); return; }
        const id = ++asmNext;
        asmWaiting.set(id, resolve);
        post('asm', { id, args });
      });
    },
    // Whether the folder's source `name` is for MM (1) or CM (0); -1 when it
    // cannot be read.
    sourceKind(name) {
      return new Promise((resolve) => {
        if (!post) { resolve(-1); return; }
        const id = ++asmNext;
        asmWaiting.set(id, resolve);
        post('source-kind', { id, name });
      });
    },
    // The microassembler's words by kind ({alu: [...], ...}), from its tables.
    asmLanguage() {
      return new Promise((resolve) => {
        if (!post) { resolve(null); return; }
        languageWaiters.push(resolve);
        if (languageWaiters.length === 1) post('asm-language');
      });
    },
    // While wanted, each time the program waits for a line and they have
    // changed, a 'torix5-cm-sources' event of window tells CMAR, the break
    // points and the source lines of the folder's sources that are in CM.
    wantSources(wanted) {
      sourcesWanted = Boolean(wanted);
      if (post) post('sources-wanted', { wanted: sourcesWanted });
    },
  };
}
