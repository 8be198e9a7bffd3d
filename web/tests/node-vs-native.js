// What the node runners' tests share: a folder's files as a map, and one run
// of a native program and of its node runner with the same arguments, each in
// a fresh folder of its own, asserting that both did the same.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

// Every file under `dir`, as relative name -> bytes (a folder as NAME/).
function filesOf(dir, prefix = '') {
  const out = new Map();
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const name = path.join(prefix, entry.name);
    if (entry.isDirectory()) {
      out.set(name + '/', Buffer.alloc(0));
      for (const [n, b] of filesOf(path.join(dir, entry.name), name)) out.set(n, b);
    } else {
      out.set(name, fs.readFileSync(path.join(dir, entry.name)));
    }
  }
  return out;
}

// Runs `native` and `node runner` with `args`, each in a fresh folder that
// `fill(dir)` fills, from its subfolder `sub`; asserts the same exit status,
// the same bytes on standard output and standard error, and the same files.
// Gives the native run.
function runBoth({ tool, native, runner }, args, fill, label, sub = '') {
  const runs = [];
  for (const [kind, command, prefix] of [['native', native, []], ['node', process.execPath, [runner]]]) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `${tool}-${kind}-`));
    try {
      fill(dir);
      const result = spawnSync(command, [...prefix, ...args], { cwd: path.join(dir, sub), stdio: ['ignore', 'pipe', 'pipe'] });
      runs.push({ status: result.status, stdout: result.stdout, stderr: result.stderr, files: filesOf(dir) });
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  const [a, b] = runs;
  const what = `${label}: ${tool} ${args.join(' ')}`;
  assert.strictEqual(b.status, a.status, `${what}: exit status`);
  assert.strictEqual(b.stderr.toString('latin1'), a.stderr.toString('latin1'), `${what}: standard error`);
  assert.strictEqual(b.stdout.toString('latin1'), a.stdout.toString('latin1'), `${what}: standard output`);
  assert.deepStrictEqual([...b.files.keys()].sort(), [...a.files.keys()].sort(), `${what}: files`);
  for (const [name, bytes] of a.files) assert.ok(b.files.get(name).equals(bytes), `${what}: ${name} differs`);
  return a;
}

// Writes `files` (name -> bytes or text; a name ending in "/" is a folder)
// into `dir`.
function writeFiles(dir, files) {
  for (const [name, bytes] of files) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    if (name.endsWith('/')) fs.mkdirSync(path.join(dir, name), { recursive: true });
    else fs.writeFileSync(path.join(dir, name), bytes);
  }
}

module.exports = { filesOf, runBoth, writeFiles };
