// The program's working folder as the page holds it: file name -> bytes,
// kept in the browser (storage.js) and shown by the panels. Whoever changes
// it says who did: 'page' (upload, delete, restore) or 'program' (a file the
// program wrote or removed); listeners hear every change with its origin,
// so the worker link passes on only the page's changes to the program.
import { openStorage } from './storage.js';
import { notice } from './notice.js';

// Files up to this size can be uploaded.
export const maxUpload = 256 * 1024 * 1024;

// A name the folder can hold: no path, nothing a file name cannot be.
export function folderName(name) {
  if (!name || name === '.' || name === '..' || /[/\0]/.test(name)) return null;
  return name;
}

function storageFailed(error, name) {
  const full = error && (error.name === 'QuotaExceededError' || /quota/i.test(String(error.message)));
  notice(full
    ? `The browser's storage is full: ${name} was not kept for the next visit. The folder works on until the page is closed; download what you need, delete files or free space.`
    : `The browser's storage refused ${name} (${error && error.name}): it works on until the page is closed, but is not kept.`);
}

// The examples' files the folder starts with (examples/files.json lists them).
export async function fetchStartingFiles() {
  const list = await (await fetch('examples/files.json')).json();
  const files = [];
  for (const name of list) {
    const response = await fetch('examples/' + encodeURIComponent(name));
    files.push([name, new Uint8Array(await response.arrayBuffer())]);
  }
  return files;
}

export function createFolder() {
  const files = new Map();
  const listeners = [];
  let storage = null;          // null: the folder lives in memory only
  let startingFiles = [];

  function changed(name, bytes, origin) {
    for (const listener of listeners) listener({ name, bytes, origin });
  }

  // From the browser's storage, or the starting files on a first visit (and
  // when the storage is refused).
  async function fill(starting) {
    storage = await openStorage(storageFailed);
    if (!storage.available) {
      notice('The browser refused its storage: the folder is kept only until the page is closed.');
      for (const [name, bytes] of starting) files.set(name, bytes);
      storage = null;
      return;
    }
    const kept = await storage.load();
    if (kept) {
      for (const [name, bytes] of kept) files.set(name, bytes);
      return;
    }
    for (const [name, bytes] of starting) { files.set(name, bytes); await storage.keep(name, bytes); }
    await storage.markStarted();
  }

  return {
    names: () => [...files.keys()].sort(),
    get: (name) => files.get(name),
    entries: () => [...files.entries()],
    // listener({ name, bytes (null when deleted), origin }); after load,
    // once with name null and origin 'load': the whole folder is new.
    onChange(listener) { listeners.push(listener); },

    put(name, bytes, origin) {
      files.set(name, bytes);
      if (storage) storage.keep(name, bytes);
      changed(name, bytes, origin);
    },
    remove(name, origin) {
      files.delete(name);
      if (storage) storage.forget(name);
      changed(name, null, origin);
    },

    async load(starting) {
      startingFiles = starting;
      await fill(starting);
      changed(null, null, 'load');
    },

    startingFiles: () => startingFiles,

    // The lines typed at the terminal, kept with the folder (after load).
    loadHistory: async () => (storage ? storage.loadHistory() : []),
    keepHistory(lines) { if (storage) storage.keepHistory(lines); },
  };
}
