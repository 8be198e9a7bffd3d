// The page of the TORIX-5 web edition: a terminal on the simulator's
// console, the simulator's working folder (kept in the browser's IndexedDB),
// its printer, and the Stop button. The simulator itself runs in a Worker
// (worker.js); this page only passes bytes and files to and fro.
'use strict';

// ---- bytes and characters -------------------------------------------------
// The console's bytes as the terminal shows them: the byte A5 as the
// half-width middle dot it is on the console the program was written for,
// the other bytes as their code points (ASCII, control characters included).
const byteChars = [];
for (let b = 0; b < 256; ++b) byteChars.push(String.fromCharCode(b));
byteChars[0xA5] = '\uFF65';
function bytesToText(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  }
  return text.replace(/\xA5/g, byteChars[0xA5]);
}
// A typed line as bytes: the middle dot back to A5, characters up to FF as
// one byte each, any other character in UTF-8.
function textToBytes(text) {
  const out = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code === 0xFF65) out.push(0xA5);
    else if (code < 0x100) out.push(code);
    else out.push(...new TextEncoder().encode(ch));
  }
  return new Uint8Array(out);
}

// ---- page elements --------------------------------------------------------
const $ = (id) => document.getElementById(id);
const noticeBox = $('notice');
function notice(text) {
  noticeBox.textContent = text;
  noticeBox.hidden = false;
}
function setState(text) { $('state').textContent = text; }

const term = new Terminal({
  convertEol: true, cursorBlink: true, scrollback: 5000, rows: 30, cols: 100,
  fontFamily: 'monospace', fontSize: 14,
});
term.open($('terminal'));
term.focus();

// ---- the folder -----------------------------------------------------------
const folder = new Map();          // file name -> Uint8Array
const maxUpload = 256 * 1024 * 1024;
let startingFiles = [];            // [name, Uint8Array]

// IndexedDB keeps the folder across reloads: one record per file. When the
// storage is refused or full the page says so and goes on with the folder
// in memory.
let db = null;
function openStore() {
  return new Promise((resolve) => {
    let request;
    try { request = indexedDB.open('torix5', 1); } catch (e) { resolve(null); return; }
    request.onupgradeneeded = () => {
      request.result.createObjectStore('files');
      request.result.createObjectStore('meta');
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
    request.onblocked = () => resolve(null);
  });
}
function storeRequest(storeName, mode, act) {
  return new Promise((resolve, reject) => {
    if (!db) { resolve(undefined); return; }
    let tx;
    try { tx = db.transaction(storeName, mode); } catch (e) { reject(e); return; }
    const request = act(tx.objectStore(storeName));
    tx.oncomplete = () => resolve(request ? request.result : undefined);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });
}
function storageFailed(error, name) {
  const full = error && (error.name === 'QuotaExceededError' || /quota/i.test(String(error.message)));
  notice(full
    ? `The browser's storage is full: ${name} was not kept for the next visit. The folder works on until the page is closed; download what you need, delete files or free space.`
    : `The browser's storage refused ${name} (${error && error.name}): it works on until the page is closed, but is not kept.`);
}
async function keepFile(name, bytes) {
  try { await storeRequest('files', 'readwrite', (s) => s.put(bytes, name)); } catch (e) { storageFailed(e, name); }
}
async function forgetFile(name) {
  try { await storeRequest('files', 'readwrite', (s) => s.delete(name)); } catch (e) { storageFailed(e, name); }
}
async function loadFolder() {
  db = await openStore();
  if (!db) {
    notice('The browser refused its storage: the folder is kept only until the page is closed.');
    for (const [name, bytes] of startingFiles) folder.set(name, bytes);
    return;
  }
  try {
    const started = await storeRequest('meta', 'readonly', (s) => s.get('started'));
    if (started) {
      const names = await storeRequest('files', 'readonly', (s) => s.getAllKeys());
      const contents = await storeRequest('files', 'readonly', (s) => s.getAll());
      names.forEach((name, i) => folder.set(name, new Uint8Array(contents[i])));
      return;
    }
  } catch (e) { storageFailed(e, 'the folder'); }
  for (const [name, bytes] of startingFiles) { folder.set(name, bytes); await keepFile(name, bytes); }
  try { await storeRequest('meta', 'readwrite', (s) => s.put(true, 'started')); } catch (e) { storageFailed(e, 'the folder'); }
}

async function fetchStartingFiles() {
  const list = await (await fetch('examples/files.json')).json();
  const files = [];
  for (const name of list) {
    const response = await fetch('examples/' + encodeURIComponent(name));
    files.push([name, new Uint8Array(await response.arrayBuffer())]);
  }
  return files;
}

// A name the folder can hold: no path, nothing a file name cannot be.
function folderName(name) {
  if (!name || name === '.' || name === '..' || /[\/\0]/.test(name)) return null;
  return name;
}

// A file changed by the page (upload, restore): kept, shown, and given to the program.
function putFile(name, bytes) {
  folder.set(name, bytes);
  keepFile(name, bytes);
  if (worker) worker.postMessage({ type: 'put', name, bytes });
  showFiles();
}
function deleteFile(name) {
  folder.delete(name);
  forgetFile(name);
  if (worker) worker.postMessage({ type: 'delete', name });
  showFiles();
}

function download(name) {
  const bytes = folder.get(name);
  if (!bytes) return;
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function showFiles() {
  const list = $('files');
  list.textContent = '';
  for (const name of [...folder.keys()].sort()) {
    const item = document.createElement('li');
    item.dataset.name = name;
    const link = document.createElement('a');
    link.textContent = name;
    link.title = 'Download ' + name;
    link.addEventListener('click', () => download(name));
    const size = document.createElement('span');
    size.className = 'size';
    size.textContent = folder.get(name).length + ' B';
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.textContent = '\u00D7';
    remove.title = 'Delete ' + name;
    remove.className = 'delete';
    remove.addEventListener('click', () => deleteFile(name));
    item.append(link, size, remove);
    list.appendChild(item);
  }
  showPrinter();
}

function showPrinter() {
  const bytes = folder.get('KOBU.LPT');
  const box = $('printer');
  const text = bytes ? bytesToText(bytes).replace(/\r\n/g, '\n') : '';
  if (box.textContent !== text) {
    box.textContent = text;
    box.scrollTop = box.scrollHeight;
  }
}

async function upload(files) {
  for (const file of files) {
    const name = folderName(file.name);
    if (!name) { notice(`${file.name}: not a name the folder can hold.`); continue; }
    if (file.size > maxUpload) {
      notice(`${name} is ${file.size} bytes: the browser's folder takes files up to ${maxUpload} bytes.`);
      continue;
    }
    try {
      putFile(name, new Uint8Array(await file.arrayBuffer()));
    } catch (e) {
      notice(`${name} could not be read: ${e && e.message}`);
    }
  }
}

$('upload').addEventListener('change', (event) => { upload([...event.target.files]); event.target.value = ''; });
const dropZone = $('files-panel');
for (const target of [dropZone, $('terminal')]) {
  target.addEventListener('dragover', (event) => { event.preventDefault(); dropZone.classList.add('drop'); });
  target.addEventListener('dragleave', () => dropZone.classList.remove('drop'));
  target.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('drop');
    upload([...event.dataTransfer.files]);
  });
}
$('restore').addEventListener('click', () => {
  for (const [name, bytes] of startingFiles) putFile(name, bytes.slice());
});

// ---- the program ------------------------------------------------------------
let worker = null;
let ended = false;
let linesAwaited = 0;              // how many times the program waited for a line
const outputPiece = 16 * 1024;

function startProgram() {
  ended = false;
  worker = new Worker('worker.js');
  worker.onmessage = (event) => {
    const message = event.data;
    noteForView(message);
    switch (message.type) {
      case 'out': {
        // In pieces, so that the terminal's parsing leaves room for the
        // page's other events; the program hears when each has been shown.
        const bytes = message.bytes;
        const from = worker;
        for (let at = 0; at < bytes.length; at += outputPiece) {
          const piece = bytes.subarray(at, at + outputPiece);
          term.write(bytesToText(piece), () => { if (from === worker && from) from.postMessage({ type: 'shown', size: piece.length }); });
        }
        break;
      }
      case 'file':
        folder.set(message.name, message.bytes);
        keepFile(message.name, message.bytes);
        showFiles();
        break;
      case 'gone':
        folder.delete(message.name);
        forgetFile(message.name);
        showFiles();
        break;
      case 'waiting': ++linesAwaited; setState('waiting for a line'); break;
      case 'busy': setState('working'); break;
      case 'view':
        try {
          window.dispatchEvent(new CustomEvent('torix5-view', { detail: JSON.parse(message.json) }));
        } catch (e) { /* not JSON: left out */ }
        break;
      case 'ended':
        ended = true;
        worker.terminate();
        worker = null;
        setState('ended');
        term.write('\r\n[The session has ended. Press Enter for a new one.]\r\n');
        break;
      case 'asm-done': {
        const done = asmWaiting.get(message.id);
        asmWaiting.delete(message.id);
        if (done) done({ status: message.status, out: message.out, err: message.err, ms: message.ms });
        break;
      }
      case 'asm-language':
        if (languageWaiter) { languageWaiter(message.json ? JSON.parse(message.json) : null); languageWaiter = null; }
        break;
      case 'cm-sources':
        try {
          window.dispatchEvent(new CustomEvent('torix5-cm-sources', { detail: JSON.parse(message.json) }));
        } catch (e) { /* not JSON: left out */ }
        break;
      case 'failed':
        notice('The simulator could not start: ' + message.text);
        break;
      case 'log': console.log(message.text); break;
    }
  };
  worker.onerror = (event) => notice('The simulator stopped: ' + event.message);
  worker.postMessage({ type: 'start', files: [...folder.entries()] });
  worker.postMessage({ type: 'view-shown', shown: viewShown });
  worker.postMessage({ type: 'sources-wanted', wanted: sourcesWanted });
}

// ---- the terminal's line discipline -------------------------------------------
// As a line-buffered terminal: typed characters are echoed and collected;
// backspace takes the last one back; Enter sends the line; Ctrl-C interrupts
// a run (and drops the line being typed); Ctrl-D at an empty line ends the
// input.
let typed = '';
function sendLine(text) {
  setAtPrompt(false);
  if (ended) { startProgram(); return; }
  worker.postMessage({ type: 'line', bytes: textToBytes(text) });
}
function interrupt() {
  if (worker) worker.postMessage({ type: 'interrupt' });
}
term.onData((data) => {
  for (const ch of data) {
    if (ch === '\r' || ch === '\n') {
      term.write('\r\n');
      const line = typed;
      typed = '';
      sendLine(line);
    } else if (ch === '\x7F' || ch === '\b') {
      if (typed.length > 0) {
        typed = [...typed].slice(0, -1).join('');
        term.write('\b \b');
      }
    } else if (ch === '\x03') {
      term.write('^C');
      typed = '';
      interrupt();
    } else if (ch === '\x04') {
      if (typed === '' && worker) worker.postMessage({ type: 'eof' });
    } else if (ch === '\x15') {            // Ctrl-U: drop the line typed so far
      term.write('\b \b'.repeat([...typed].length));
      typed = '';
    } else if (ch >= ' ' && ch !== '\x1B' && !(ch >= '\x7F' && ch < '\xA0')) {
      typed += ch;
      term.write(ch);
    }
  }
});
$('stop').addEventListener('click', () => { interrupt(); term.focus(); });

// For scripts of the page (the live view, tests): type a line as the
// operator would, and press Stop.
window.torix5 = {
  typeLine(text) {
    term.write(text + '\r\n');
    typed = '';
    sendLine(text);
  },
  stop() { interrupt(); },
  // The terminal's text, scrollback included, one line per screen line.
  screen() {
    const buffer = term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
    return lines.join('\n');
  },
  // How many times the program has waited for a line so far.
  waits() { return linesAwaited; },
  files() { return [...folder.keys()].sort(); },
  file(name) { return folder.get(name); },
};

// ---- the data-path view's hooks (datapath-mount.js) -------------------------
// The view's buttons type commands, so they work only while the program
// waits at its ">>" prompt: the last output ends with ">>", the program asked
// for a line, and none has been sent since. 'torix5-state' on window tells
// when that changes. The program makes pictures for the view only while the
// view is shown (showView), so a run that nobody watches pays nothing.
let viewShown = false;
let outputTail = '';
let atPromptNow = false;
function setAtPrompt(value) {
  if (atPromptNow === value) return;
  atPromptNow = value;
  window.dispatchEvent(new CustomEvent('torix5-state'));
}
function noteForView(message) {
  if (message.type === 'out' && message.bytes.length > 0) {
    outputTail = (outputTail + String.fromCharCode(...message.bytes.subarray(-2))).slice(-2);
  }
  if (message.type === 'waiting') setAtPrompt(outputTail === '>>');
  else if (message.type === 'busy' || message.type === 'ended') setAtPrompt(false);
}
window.torix5.atPrompt = () => atPromptNow && !ended;
window.torix5.showView = (shown) => {
  viewShown = Boolean(shown);
  if (worker) worker.postMessage({ type: 'view-shown', shown: viewShown });
};

// ---- the microassembler, run in the worker -----------------------------------
// assemble(args) runs torix5-asm's command with `args` on the folder and
// resolves to {status, out, err, ms} (bytes of its standard output and
// error, and the milliseconds it took in the worker); the files it writes
// come back like any file the program writes.
const asmWaiting = new Map();
let asmNext = 0;
let languageWaiter = null;
window.torix5.assemble = (args) => new Promise((resolve) => {
  if (!worker) { resolve({ status: -1, out: new Uint8Array(0), err: new Uint8Array(0) }); return; }
  const id = ++asmNext;
  asmWaiting.set(id, resolve);
  worker.postMessage({ type: 'asm', id, args });
});
// The microassembler's words by kind ({alu: [...], ...}), from its own tables.
window.torix5.asmLanguage = () => new Promise((resolve) => {
  if (!worker) { resolve(null); return; }
  languageWaiter = resolve;
  worker.postMessage({ type: 'asm-language' });
});
// While wanted, each time the program waits for a line and they changed, a
// 'torix5-cm-sources' event of window tells CMAR, the break points and the
// source line of every word of the folder's sources that are in CM.
let sourcesWanted = false;
window.torix5.wantSources = (wanted) => {
  sourcesWanted = Boolean(wanted);
  if (worker) worker.postMessage({ type: 'sources-wanted', wanted: sourcesWanted });
};

// ---- manuals ----------------------------------------------------------------
async function showManuals() {
  try {
    const response = await fetch('manuals.json');
    if (!response.ok) return;
    for (const manual of await response.json()) {
      const link = document.createElement('a');
      link.href = manual.href;
      link.textContent = manual.title;
      link.target = '_blank';
      $('manuals').appendChild(link);
    }
  } catch (e) { /* no manuals in this build */ }
}

(async () => {
  showManuals();
  try {
    startingFiles = await fetchStartingFiles();
  } catch (e) {
    notice('The starting files could not be fetched: ' + e.message);
  }
  await loadFolder();
  showFiles();
  startProgram();
})();
