// Runs torix5-check on a copy of the page's folder, in a Worker of its own so
// that the console's worker (and its machine) is never touched: the checker's
// module (torix5-check-page.js) is the native program's own code, built for
// a worker, with its own memory and file system. One message in, one out,
// and the worker is done: each run of the checks is a new worker.
//
// In:  { files: [name, Uint8Array][], checks: string[] }: the folder, and the
//      names of its check files in the order they are to run.
// Out: { status, out: Uint8Array, err: Uint8Array, replays: [path, Uint8Array][] }:
//      the exit status and the bytes of standard output and error, as the
//      native program gives them for the same files, and every file of the
//      replays' folder (check-replays/...), by its path from the folder.
import { makeWorkingFolder } from './worker-folder.js';
importScripts('torix5-check-page.js');

const folder = '/work';
const replays = 'check-replays';

// Every file under `dir` of the module's file system, by its path from `base`.
function filesUnder(FS, dir, base, found) {
  let names;
  try { names = FS.readdir(dir); } catch (e) { return found; }
  for (const name of names.sort()) {
    if (name === '.' || name === '..') continue;
    const path = dir + '/' + name;
    const relative = base + '/' + name;
    const stat = FS.lstat(path);
    if (FS.isDir(stat.mode)) filesUnder(FS, path, relative, found);
    else if (FS.isFile(stat.mode)) found.push([relative, FS.readFile(path)]);
  }
  return found;
}

function growable() {
  let bytes = new Uint8Array(4096);
  let size = 0;
  return {
    push(byte) {
      if (size === bytes.length) { const more = new Uint8Array(bytes.length * 2); more.set(bytes); bytes = more; }
      bytes[size++] = byte;
    },
    take: () => bytes.slice(0, size),
  };
}

self.onmessage = ({ data: { files, checks } }) => {
  const out = growable();
  const err = growable();
  let answered = false;
  const moduleArg = {
    arguments: checks.slice(),
    // Byte for byte: the module calls these with one byte each (null at a flush).
    stdin: () => null,
    stdout: (byte) => { if (byte !== null) out.push(byte & 0xFF); },
    stderr: (byte) => { if (byte !== null) err.push(byte & 0xFF); },
    preRun: [() => {
      const FS = moduleArg.FS;
      makeWorkingFolder(FS, folder, files);
    }],
    onExit: (status) => {
      if (answered) return;
      answered = true;
      const found = filesUnder(moduleArg.FS, folder + '/' + replays, replays, []);
      const outBytes = out.take();
      const errBytes = err.take();
      self.postMessage({ status, out: outBytes, err: errBytes, replays: found },
        [outBytes.buffer, errBytes.buffer, ...found.map(([, bytes]) => bytes.buffer)]);
    },
  };
  // createTorix5Check is the module's factory, from torix5-check-page.js.
  createTorix5Check(moduleArg).catch((error) => {
    if (answered) return;
    answered = true;
    const text = new TextEncoder().encode(`torix5-check: ${error}\n`);
    self.postMessage({ status: -1, out: new Uint8Array(0), err: text, replays: [] }, [text.buffer]);
  });
};
