// The browser's keeping of the folder: IndexedDB database "torix5", one
// record per file in its "files" store (name -> bytes), and in "meta" the
// mark "started" once the starting files have been put there, so a folder
// the operator emptied stays empty, and "history", the lines typed at the
// terminal.
//
// Every function here resolves, whatever the browser does: a refused or
// full storage is reported through `failed(error, what)` and the page goes
// on with the folder in memory.

function openDatabase() {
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

// One request `act(store)` in a transaction of its own; resolves with the
// request's result once the transaction is complete.
function request(db, storeName, mode, act) {
  return new Promise((resolve, reject) => {
    if (!db) { resolve(undefined); return; }
    let tx;
    try { tx = db.transaction(storeName, mode); } catch (e) { reject(e); return; }
    const req = act(tx.objectStore(storeName));
    tx.oncomplete = () => resolve(req ? req.result : undefined);
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error);
  });
}

// Opens the storage. `available` is false when the browser refused it; the
// other functions then do nothing.
export async function openStorage(failed) {
  const db = await openDatabase();
  const guarded = async (what, act) => {
    try { return await act(); } catch (e) { failed(e, what); return undefined; }
  };
  return {
    available: db !== null,
    keep: (name, bytes) => guarded(name, () => request(db, 'files', 'readwrite', (s) => s.put(bytes, name))),
    forget: (name) => guarded(name, () => request(db, 'files', 'readwrite', (s) => s.delete(name))),
    // The kept folder as [name, bytes] pairs, or null when the starting
    // files were never put there (or it cannot be read).
    async load() {
      return guarded('the folder', async () => {
        if (!await request(db, 'meta', 'readonly', (s) => s.get('started'))) return null;
        const names = await request(db, 'files', 'readonly', (s) => s.getAllKeys());
        const contents = await request(db, 'files', 'readonly', (s) => s.getAll());
        return names.map((name, i) => [name, new Uint8Array(contents[i])]);
      }).then((files) => files || null);
    },
    markStarted: () => guarded('the folder', () => request(db, 'meta', 'readwrite', (s) => s.put(true, 'started'))),
    // The lines typed at the terminal, kept with the folder.
    keepHistory: (lines) => guarded('the history of typed lines', () => request(db, 'meta', 'readwrite', (s) => s.put(lines, 'history'))),
    loadHistory: async () => (await guarded('the history of typed lines', () => request(db, 'meta', 'readonly', (s) => s.get('history')))) || [],
  };
}
