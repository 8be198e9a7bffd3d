// The program's working folder as the page holds it: file name -> bytes,
// kept in the browser (storage.js) and shown by the panels. Whoever changes
// it says who did: 'page' (upload, delete, restore) or 'program' (a file the
// program wrote or removed); listeners hear every change with its origin,
// so the worker link passes on only the page's changes to the program.
//
// The page keeps several named folders, the workspaces, each with its own
// files; the folder is the current one's. Switching to another (or to a new
// one, such as a share link opens) loads its files as a whole: listeners
// hear the change of origin 'load', and the program starts again on them.
import { openStorage, openMemoryStorage, firstWorkspaceName } from './storage.js';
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
  let files = new Map();
  const listeners = [];
  const workspaceListeners = [];
  let storage = null;
  let startingFiles = [];
  let workspaces = [];         // { id, name }, oldest first
  let current = null;          // the current workspace's id

  function changed(name, bytes, origin) {
    for (const listener of listeners) listener({ name, bytes, origin });
  }
  async function workspacesChanged() {
    workspaces = await storage.workspaces();
    for (const listener of workspaceListeners) listener();
  }
  // Shows workspace `id`: its files are read first, then the folder changes
  // in one go, so that nothing (a file the program writes meanwhile) goes
  // into the wrong workspace.
  async function show(id) {
    const loaded = new Map(await storage.load(id));
    const list = await storage.workspaces();
    await storage.setCurrent(id);
    files = loaded;
    current = id;
    workspaces = list;
    for (const listener of workspaceListeners) listener();
    changed(null, null, 'load');
  }

  // A name no other workspace has: `name`, or `name (2)`, `name (3)`, ...
  function freeName(name, except) {
    const taken = new Set(workspaces.filter((w) => w.id !== except).map((w) => w.name));
    if (!taken.has(name)) return name;
    for (let n = 2; ; ++n) if (!taken.has(`${name} (${n})`)) return `${name} (${n})`;
  }

  return {
    names: () => [...files.keys()].sort(),
    get: (name) => files.get(name),
    entries: () => [...files.entries()],
    // listener({ name, bytes (null when deleted), origin }); after load and
    // after a change of workspace, once with name null and origin 'load':
    // the whole folder is new.
    onChange(listener) { listeners.push(listener); },

    put(name, bytes, origin) {
      files.set(name, bytes);
      storage.keep(current, name, bytes);
      changed(name, bytes, origin);
    },
    remove(name, origin) {
      files.delete(name);
      storage.forget(current, name);
      changed(name, null, origin);
    },

    // From the browser's storage: the workspace shown last, or on a first
    // visit a first workspace with the starting files (also when the
    // storage is refused: then in memory).
    async load(starting) {
      startingFiles = starting;
      storage = await openStorage(storageFailed);
      if (!storage) {
        notice('The browser refused its storage: the folder is kept only until the page is closed.');
        storage = openMemoryStorage();
      }
      workspaces = await storage.workspaces();
      let id = await storage.current();
      if (!workspaces.some((w) => w.id === id)) id = workspaces.length ? workspaces[0].id : null;
      if (id === null) id = await storage.create(firstWorkspaceName, []);
      if (!await storage.started()) {
        for (const [name, bytes] of starting) await storage.keep(id, name, bytes);
        await storage.markStarted();
      }
      await show(id);
    },

    startingFiles: () => startingFiles,

    // ---- workspaces ----
    workspaces: () => workspaces.slice(),
    current: () => workspaces.find((w) => w.id === current),
    // listener(): the list of workspaces, a name or the current one changed.
    onWorkspaces(listener) { workspaceListeners.push(listener); },
    switchTo: (id) => show(id),
    // A new workspace with these files (a name no other has, made from
    // `name`), shown at once; its id.
    async createWorkspace(name, newFiles) {
      const id = await storage.create(freeName(name), newFiles);
      if (id === undefined) return undefined;
      await show(id);
      return id;
    },
    async renameWorkspace(id, name) {
      await storage.rename(id, freeName(name, id));
      await workspacesChanged();
    },
    // Deletes a workspace with its files; the current one only when another
    // exists, which is then shown.
    async removeWorkspace(id) {
      const others = workspaces.filter((w) => w.id !== id);
      if (others.length === 0) return;
      await storage.remove(id);
      if (id === current) await show(others[0].id);
      else await workspacesChanged();
    },

    // The lines typed at the terminal, kept with the current workspace.
    loadHistory: () => storage.loadHistory(current),
    keepHistory(lines) { storage.keepHistory(current, lines); },
  };
}
