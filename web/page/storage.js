// The browser's keeping of the workspaces: IndexedDB database "torix5".
//
//   "workspaces"  id (1, 2, ...) -> { name }: the named folders
//   "files"       [workspace id, file name] -> bytes
//   "meta"        "current" -> the id of the workspace the page shows;
//                 "started" -> true once the first workspace got the
//                 starting files, so a folder the operator emptied stays empty;
//                 ["history", id] -> the lines typed at the terminal in
//                 workspace id
//
// Version 1 of the database kept one folder ("files": name -> bytes, and
// "history" in "meta"); opening it upgrades them into workspace 1.
//
// Every function here resolves, whatever the browser does: a refused or
// full storage is reported through `failed(error, what)` and the page goes
// on with its workspaces in memory. Without the browser's storage,
// openMemoryStorage keeps them in memory with the same functions.

export const firstWorkspaceName = 'My work';

function openDatabase() {
  return new Promise((resolve) => {
    let request;
    try { request = indexedDB.open('torix5', 2); } catch (e) { resolve(null); return; }
    request.onupgradeneeded = (event) => {
      const db = request.result;
      const tx = request.transaction;
      if (event.oldVersion < 1) {
        db.createObjectStore('meta');
      }
      db.createObjectStore('workspaces', { autoIncrement: true });
      if (event.oldVersion < 1) {
        db.createObjectStore('files');
        return;
      }
      // The one folder of version 1 becomes workspace 1, kept as the
      // current one.
      const old = tx.objectStore('files');
      const names = old.getAllKeys();
      const contents = old.getAll();
      const history = tx.objectStore('meta').get('history');
      contents.onsuccess = () => {
        db.deleteObjectStore('files');
        const files = db.createObjectStore('files');
        tx.objectStore('workspaces').put({ name: firstWorkspaceName }, 1);
        names.result.forEach((name, i) => files.put(contents.result[i], [1, name]));
        tx.objectStore('meta').put(1, 'current');
      };
      history.onsuccess = () => {
        if (history.result === undefined) return;
        tx.objectStore('meta').put(history.result, ['history', 1]);
        tx.objectStore('meta').delete('history');
      };
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => resolve(null);
    request.onblocked = () => resolve(null);
  });
}

// One request `act(store)` in a transaction of its own; resolves with the
// request's result once the transaction is complete.
function request(db, storeName, mode, act) {
  return new Promise((resolve, reject) => {
    let tx;
    try { tx = db.transaction(storeName, mode); } catch (e) { reject(e); return; }
    const req = act(tx.objectStore(storeName));
    tx.oncomplete = () => resolve(req ? req.result : undefined);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });
}

// The keys of one workspace's files: [id, name] for every name.
const filesOf = (id) => IDBKeyRange.bound([id], [id, []]);

// Opens the storage; null when the browser refused it.
export async function openStorage(failed) {
  const db = await openDatabase();
  if (!db) return null;
  const guarded = async (what, act) => {
    try { return await act(); } catch (e) { failed(e, what); return undefined; }
  };
  return {
    keep: (id, name, bytes) => guarded(name, () => request(db, 'files', 'readwrite', (s) => s.put(bytes, [id, name]))),
    forget: (id, name) => guarded(name, () => request(db, 'files', 'readwrite', (s) => s.delete([id, name]))),
    // A workspace's files as [name, bytes] pairs.
    async load(id) {
      const files = await guarded('the folder', async () => {
        const keys = await request(db, 'files', 'readonly', (s) => s.getAllKeys(filesOf(id)));
        const contents = await request(db, 'files', 'readonly', (s) => s.getAll(filesOf(id)));
        return keys.map((key, i) => [key[1], new Uint8Array(contents[i])]);
      });
      return files || [];
    },
    // The workspaces as { id, name }, oldest first.
    async workspaces() {
      const list = await guarded('the workspaces', async () => {
        const ids = await request(db, 'workspaces', 'readonly', (s) => s.getAllKeys());
        const records = await request(db, 'workspaces', 'readonly', (s) => s.getAll());
        return ids.map((id, i) => ({ id, name: records[i].name }));
      });
      return list || [];
    },
    // A new workspace holding `files`, all kept in one transaction; its id.
    create(name, files) {
      return guarded(name, () => new Promise((resolve, reject) => {
        const tx = db.transaction(['workspaces', 'files'], 'readwrite');
        const added = tx.objectStore('workspaces').add({ name });
        added.onsuccess = () => {
          for (const [file, bytes] of files) tx.objectStore('files').put(bytes, [added.result, file]);
        };
        tx.oncomplete = () => resolve(added.result);
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error);
      }));
    },
    rename: (id, name) => guarded(name, () => request(db, 'workspaces', 'readwrite', (s) => s.put({ name }, id))),
    remove(id) {
      return guarded('the workspace', () => new Promise((resolve, reject) => {
        const tx = db.transaction(['workspaces', 'files', 'meta'], 'readwrite');
        tx.objectStore('workspaces').delete(id);
        tx.objectStore('files').delete(filesOf(id));
        tx.objectStore('meta').delete(['history', id]);
        tx.oncomplete = () => resolve();
        tx.onerror = () => reject(tx.error);
        tx.onabort = () => reject(tx.error);
      }));
    },
    current: () => guarded('the workspaces', () => request(db, 'meta', 'readonly', (s) => s.get('current'))),
    setCurrent: (id) => guarded('the workspaces', () => request(db, 'meta', 'readwrite', (s) => s.put(id, 'current'))),
    started: () => guarded('the folder', () => request(db, 'meta', 'readonly', (s) => s.get('started'))),
    markStarted: () => guarded('the folder', () => request(db, 'meta', 'readwrite', (s) => s.put(true, 'started'))),
    // The lines typed at the terminal, kept with the workspace.
    keepHistory: (id, lines) => guarded('the history of typed lines',
      () => request(db, 'meta', 'readwrite', (s) => s.put(lines, ['history', id]))),
    loadHistory: async (id) => (await guarded('the history of typed lines',
      () => request(db, 'meta', 'readonly', (s) => s.get(['history', id])))) || [],
  };
}

// The same functions on workspaces held in memory, for a browser that
// refuses its storage.
export function openMemoryStorage() {
  const workspaces = new Map();     // id -> { name, files: Map, history }
  let nextId = 1;
  let current;
  let started = false;
  return {
    async keep(id, name, bytes) { workspaces.get(id)?.files.set(name, bytes); },
    async forget(id, name) { workspaces.get(id)?.files.delete(name); },
    async load(id) { return [...(workspaces.get(id)?.files ?? [])]; },
    async workspaces() { return [...workspaces].map(([id, { name }]) => ({ id, name })); },
    async create(name, files) {
      const id = nextId++;
      workspaces.set(id, { name, files: new Map(files) });
      return id;
    },
    async rename(id, name) { if (workspaces.has(id)) workspaces.get(id).name = name; },
    async remove(id) { workspaces.delete(id); },
    async current() { return current; },
    async setCurrent(id) { current = id; },
    async started() { return started; },
    async markStarted() { started = true; },
    async keepHistory(id, lines) { if (workspaces.has(id)) workspaces.get(id).history = lines; },
    async loadHistory(id) { return workspaces.get(id)?.history ?? []; },
  };
}
