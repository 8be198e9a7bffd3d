// The node runner of the web edition (build-web/torix5.js) against the
// native program (build/torix5): every example's session, run in a copy of
// the examples' folders, must give the same console bytes, exit status and
// files, byte for byte; and the transcript tests of the test suite, run with
// the node runner as their program, must pass.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const native = path.join(root, 'build', 'torix5');
const runner = path.join(root, 'build-web', 'torix5.js');
const examples = path.join(root, 'examples');

// Runs `command` in `dir` with the file `input` as its standard input.
function runIn(dir, command, args, input) {
  const fd = fs.openSync(input, 'r');
  try {
    const result = spawnSync(command, args, { cwd: dir, stdio: [fd, 'pipe', 'pipe'], maxBuffer: 1 << 30 });
    return { status: result.status, stdout: result.stdout, stderr: result.stderr.toString() };
  } finally {
    fs.closeSync(fd);
  }
}

// Every file under `dir`, as relative name -> bytes.
function filesOf(dir, prefix = '') {
  const out = new Map();
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const name = path.join(prefix, entry.name);
    if (entry.isDirectory()) for (const [n, b] of filesOf(path.join(dir, entry.name), name)) out.set(n, b);
    else out.set(name, fs.readFileSync(path.join(dir, entry.name)));
  }
  return out;
}

function scratchCopyOfExamples(label) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `torix5-web-${label}-`));
  fs.cpSync(examples, path.join(dir, 'examples'), { recursive: true });
  return dir;
}

const demos = fs.readdirSync(examples).filter((name) => fs.existsSync(path.join(examples, name, 'session.txt')));

test('there are demos to compare', () => {
  assert.ok(demos.length >= 4, `demos found: ${demos}`);
});

for (const demo of demos) {
  test(`example ${demo}: the node runner writes the native program's bytes and files`, () => {
    const a = scratchCopyOfExamples('native');
    const b = scratchCopyOfExamples('node');
    try {
      const session = path.join(examples, demo, 'session.txt');
      const expected = runIn(path.join(a, 'examples', demo), native, [], session);
      const got = runIn(path.join(b, 'examples', demo), process.execPath, [runner], session);
      assert.strictEqual(got.stderr, '');
      assert.strictEqual(got.status, expected.status);
      assert.ok(got.stdout.equals(expected.stdout), `console output differs (${got.stdout.length} vs ${expected.stdout.length} bytes)`);
      const nativeFiles = filesOf(a);
      const nodeFiles = filesOf(b);
      assert.deepStrictEqual([...nodeFiles.keys()].sort(), [...nativeFiles.keys()].sort());
      for (const [name, bytes] of nativeFiles) assert.ok(nodeFiles.get(name).equals(bytes), `${name} differs`);
      // The printer file is the committed one.
      const lpt = nodeFiles.get(path.join('examples', demo, 'KOBU.LPT'));
      assert.ok(lpt.equals(fs.readFileSync(path.join(examples, demo, 'expected.lpt'))));
    } finally {
      fs.rmSync(a, { recursive: true, force: true });
      fs.rmSync(b, { recursive: true, force: true });
    }
  });
}

// A session that touches every command and every file the program writes:
// a listing file, saved images, the card reader and printer, errors of
// files that are not load files (a binary file, a missing file).
test('a session of every command: same bytes and files as the native program', () => {
  const a = scratchCopyOfExamples('native');
  const b = scratchCopyOfExamples('node');
  const sessionDir = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-web-session-'));
  try {
    const binary = Buffer.alloc(5000);
    for (let i = 0; i < binary.length; ++i) binary[i] = (i * 131 + 7) & 0xFF;
    for (const dir of [a, b]) fs.writeFileSync(path.join(dir, 'examples', 'copy', 'binary.bin'), binary);
    const session = path.join(sessionDir, 'session.txt');
    fs.writeFileSync(session, [
      'M', 'L', 'binary.bin', 'Y', 'L', 'missing.cm', 'Y', 'L', '../isa/isa.cm', 'Y', 'L', 'copy.mm', 'Y',
      'F', 'out.lst', 'Y', 'D', 'R', 'B', 'M', '0', '20', '.',
      'B', 'S', '005', '', '', 'R', '0', '100', 'B', 'R', '005', '', '', 'R', 'CNT', '-12345',
      'T', 'D', 'S', 'R0', 'PC', '', '', 'G', '0', '40', '.',
      'S', 'M', 'saved.mm', '0', '3F', 'Y', '.', 'S', 'C', 'saved.cm', '0', '1F', 'Y', '.',
      'C', 'R0', '1234', '.', 'I', 'A', 'X', '.', 'E', ''].join('\n'));
    const expected = runIn(path.join(a, 'examples', 'copy'), native, [], session);
    const got = runIn(path.join(b, 'examples', 'copy'), process.execPath, [runner], session);
    assert.strictEqual(got.status, expected.status);
    assert.ok(got.stdout.equals(expected.stdout), 'console output differs');
    for (const part of ['INVALID LOAD FILE', 'ERROR 17', 'LOADED TO MM', 'SAVE FILE=saved.cm', 'MAX STEP is\'nt used', 'TERMINATED']) {
      assert.ok(expected.stdout.includes(part), `the session reached "${part}"`);
    }
    const nativeFiles = filesOf(a);
    const nodeFiles = filesOf(b);
    assert.deepStrictEqual([...nodeFiles.keys()].sort(), [...nativeFiles.keys()].sort());
    for (const [name, bytes] of nativeFiles) assert.ok(nodeFiles.get(name).equals(bytes), `${name} differs`);
    assert.ok(nodeFiles.has(path.join('examples', 'copy', 'saved.mm')));
    assert.ok(nodeFiles.has(path.join('examples', 'copy', 'out.lst')));
  } finally {
    for (const dir of [a, b, sessionDir]) fs.rmSync(dir, { recursive: true, force: true });
  }
});

// The test suite's transcript tests, run with the node runner as their
// program: every test suite whose name ends in "Transcripts" (the guides'
// transcripts among them) holds whole sessions checked by their console
// bytes and files alone, so it must pass through every face. Suites that
// look into the machine in-process after a session, or at the native
// program's own process (signals, pipes, its long runs), are named
// otherwise; the examples are compared with the native program above.
// The suite is build/torix5_tests, or the build TORIX5_TEST_SUITE names (the
// test command builds the suite once, in its sanitizer build); a suite named
// there must exist.
const suiteBinary = process.env.TORIX5_TEST_SUITE || path.join(root, 'build', 'torix5_tests');
const transcriptFilter = '*Transcripts.*';
test('the transcript tests pass with the node runner as the program', { skip: !process.env.TORIX5_TEST_SUITE && !fs.existsSync(suiteBinary) && 'build/torix5_tests is not built' }, () => {
  assert.ok(fs.existsSync(suiteBinary), `${suiteBinary} is not built`);
  // The convention finds the guides' transcripts and the in-process sessions.
  const listed = spawnSync(suiteBinary, ['--gtest_list_tests', `--gtest_filter=${transcriptFilter}`], { cwd: root, encoding: 'utf8' });
  const suites = listed.stdout.split('\n').filter((line) => /^\S+\.$/.test(line)).map((line) => line.slice(0, -1));
  for (const suite of ['DocsTranscripts', 'RunSessionTranscripts', 'CommandLoopTranscripts']) {
    assert.ok(suites.includes(suite), `${suite} is not among ${suites}`);
  }
  // The suite must really run its sessions through the program it is given,
  // both the sessions run in-process natively and the guides' programs
  // started as processes: with a program that writes nothing, they fail.
  for (const probe of ['RunSessionTranscripts.LoadBreakRunContinueAndTraceToTheListingFile', 'DocsTranscripts.*']) {
    const check = spawnSync(suiteBinary, [`--gtest_filter=${probe}`], {
      cwd: root, encoding: 'utf8', maxBuffer: 1 << 28,
      env: { ...process.env, TORIX5_PROGRAM: 'true', TORIX5_SESSIONS_THROUGH_PROGRAM: '1' },
    });
    assert.notStrictEqual(check.status, 0, `${probe} ignores TORIX5_PROGRAM`);
  }
  const result = spawnSync(suiteBinary, [`--gtest_filter=${transcriptFilter}`, '--gtest_brief=1'], {
    cwd: root, encoding: 'utf8', maxBuffer: 1 << 28,
    env: { ...process.env, TORIX5_PROGRAM: `${process.execPath} ${runner}`, TORIX5_SESSIONS_THROUGH_PROGRAM: '1' },
  });
  const summary = result.stdout.split('\n').filter((line) => /^\[  (PASSED|FAILED) /.test(line) || /FAILED TEST/.test(line));
  assert.strictEqual(result.status, 0, result.stdout.slice(-6000));
  assert.match(result.stdout, /\[  PASSED  \] [1-9]\d* test/, summary.join('\n'));
});

// ---- Output written behind the run ------------------------------------------
// The runner writes long stretches of standard output from a worker thread
// (web/node-write-behind.js). Its other outputs and its reads must wait for
// them, and a write that fails there must end it as a failed write ends the
// native program.

const { spawn } = require('node:child_process');
const aluLoop = path.join(root, 'bench', 'alu_loop.cm');

// Starts `command` with `lines` written to its standard input as it asks:
// each group of lines is sent once the output so far ends with the ">>"
// prompt, so that a prompt left behind stalls the exchange. Resolves with
// the output and the exit status.
function converse(command, args, cwd, groups) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd, stdio: ['pipe', 'pipe', 'pipe'] });
    const chunks = [];
    let size = 0;
    let next = 0;
    let stderr = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no prompt after group ${next}: ${Buffer.concat(chunks).toString('latin1').slice(-200)}`));
    }, 30000);
    child.stdout.on('data', (chunk) => {
      chunks.push(chunk);
      size += chunk.length;
      const tail = Buffer.concat(chunks.slice(-2)).toString('latin1');
      if (tail.endsWith('>>') && next < groups.length) child.stdin.write(groups[next++].join('\n') + '\n');
    });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    child.on('close', (status) => {
      clearTimeout(timer);
      resolve({ status, stdout: Buffer.concat(chunks, size), stderr, groupsSent: next });
    });
  });
}

test('an exchange through pipes: each answer is sent only after its prompt came, long runs between', async () => {
  const groups = [['L', 'alu_loop.cm', 'Y'], ['R', '0', '30000'], ['D', 'R', '.'], ['R', '0', '30000'], ['E']];
  const runs = [];
  for (const [command, args] of [[native, []], [process.execPath, [runner]]]) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-web-converse-'));
    try {
      fs.copyFileSync(aluLoop, path.join(dir, 'alu_loop.cm'));
      runs.push(await converse(command, args, dir, groups));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  const [expected, got] = runs;
  assert.strictEqual(got.groupsSent, groups.length);
  assert.strictEqual(got.stderr, '');
  assert.strictEqual(got.status, 0);
  // Two runs of 30000 steps: over 700 KB of progress text, in long writes.
  assert.ok(expected.stdout.length > 700000, `${expected.stdout.length} bytes`);
  assert.ok(got.stdout.equals(expected.stdout), `console output differs (${got.stdout.length} vs ${expected.stdout.length} bytes)`);
});

// Runs `command` with `session` as its input; `output` is 'devfull' (standard
// output on /dev/full) or 'closed' (a pipe closed by its reader once 3 MB of a
// run's progress text came). Resolves with the status, signal and files.
function runLosingOutput(command, args, session, output) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-web-lost-'));
  fs.copyFileSync(aluLoop, path.join(dir, 'alu_loop.cm'));
  fs.writeFileSync(path.join(dir, 'session.txt'), session.join('\n') + '\n');
  const input = fs.openSync(path.join(dir, 'session.txt'), 'r');
  const full = output === 'devfull' ? fs.openSync('/dev/full', 'w') : null;
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { cwd: dir, stdio: [input, full ?? 'pipe', 'pipe'] });
    fs.closeSync(input);
    if (full !== null) fs.closeSync(full);
    let received = 0;
    if (child.stdout) {
      child.stdout.on('data', (chunk) => {
        received += chunk.length;
        if (received >= 3 << 20) child.stdout.destroy();
      });
    }
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.on('error', reject);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      const files = filesOf(dir);
      fs.rmSync(dir, { recursive: true, force: true });
      resolve({ status, signal, files });
    });
  });
}

test('standard output lost: the runner ends as the native program, its files kept', async () => {
  // An image saved first, then a run of 50 million steps that writes its
  // step counter all the time.
  const session = ['S', 'M', 'saved.mm', '0', '3F', 'Y', '.', 'L', 'alu_loop.cm', 'Y', 'R', '0', '-12345', 'E'];
  // On /dev/full the first prompt fails already, before the save.
  const cases = [
    { output: 'closed', saved: true },
    { output: 'devfull', saved: false, skip: !fs.existsSync('/dev/full') },
  ];
  for (const { output, saved, skip } of cases) {
    if (skip) continue;
    const expected = await runLosingOutput(native, [], session, output);
    const got = await runLosingOutput(process.execPath, [runner], session, output);
    assert.deepStrictEqual({ status: expected.status, signal: expected.signal }, { status: 1, signal: null }, `native, ${output}`);
    assert.deepStrictEqual({ status: got.status, signal: got.signal }, { status: 1, signal: null }, `runner, ${output}`);
    assert.deepStrictEqual([...got.files.keys()].sort(), [...expected.files.keys()].sort(), output);
    for (const [name, bytes] of expected.files) assert.ok(got.files.get(name).equals(bytes), `${output}: ${name} differs`);
    assert.strictEqual(got.files.has('saved.mm'), saved, output);
  }
});

// The writing behind itself, placed before a small program as the link
// places it before the runner, with its outputs in one pipe or on /dev/full.
const writeBehindSource = path.join(root, 'web', 'node-write-behind.js');
function runBehind(program, stdout = 'pipe') {
  const script = `var Module = {};\n${fs.readFileSync(writeBehindSource, 'utf8')}\nconst fs = require('fs');\n${program}`;
  const out = stdout === 'devfull' ? fs.openSync('/dev/full', 'w') : null;
  try {
    const result = spawnSync(process.execPath, ['-e', script], {
      stdio: ['ignore', out ?? 'pipe', 'pipe'], maxBuffer: 1 << 26, encoding: 'latin1', timeout: 30000,
    });
    return { status: result.status, signal: result.signal, stdout: result.stdout, stderr: result.stderr };
  } finally {
    if (out !== null) fs.closeSync(out);
  }
}

test('writing behind keeps the order of standard output, standard error and the runtime\'s messages', () => {
  // Standard error as the same pipe as standard output: one stream of bytes.
  const program = `
    const fd2 = 2;
    const big = (c) => Buffer.alloc(300000, c);
    fs.writeSync(1, big('a'), 0, 300000);
    fs.writeSync(fd2, Buffer.from('<err1>'), 0, 6);
    fs.writeSync(1, big('b'), 0, 300000);
    fs.writeSync(1, Buffer.from('<small>'), 0, 7);
    fs.writeSync(1, big('c'), 0, 300000);
    Module.printErr('<runtime>');
    fs.writeSync(1, big('d'), 0, 300000);
    const f = fs.openSync('/dev/null', 'r');
    fs.closeSync(f);
    fs.writeSync(1, Buffer.alloc(3 << 20, 'e'), 0, 3 << 20);`;
  const script = `var Module = {};\n${fs.readFileSync(writeBehindSource, 'utf8')}\nconst fs = require('fs');\n${program}`;
  const result = spawnSync('sh', ['-c', 'exec "$0" -e "$1" 2>&1', process.execPath, script], { encoding: 'latin1', maxBuffer: 1 << 26 });
  assert.strictEqual(result.status, 0, result.stdout.slice(-300));
  const runs = result.stdout.replace(/(.)\1{99,}/g, (run) => `[${run[0]}x${run.length}]`);
  assert.strictEqual(runs, '[ax300000]<err1>[bx300000]<small>[cx300000]<runtime>\n[dx300000][ex3145728]');
});

test('a write that failed behind ends the program as a failed write: at the next write, at another output, at exit', { skip: !fs.existsSync('/dev/full') && 'no /dev/full' }, () => {
  const report = 'catch (e) { fs.writeSync(2, "next write: " + e.code + "\\n"); process.exit(1); }';
  const cases = [
    // The failure is the next write's to standard output, large or small.
    ['next small write', `fs.writeSync(1, Buffer.alloc(1 << 20), 0, 1 << 20); try { fs.writeSync(1, Buffer.from('x'), 0, 1); } ${report}`,
      'next write: ENOSPC\n'],
    ['next large write', `fs.writeSync(1, Buffer.alloc(1 << 20), 0, 1 << 20); try { for (let i = 0; i < 4; ++i) fs.writeSync(1, Buffer.alloc(1 << 20), 0, 1 << 20); } ${report}`,
      'next write: ENOSPC\n'],
    // Another output first: the program ends there, without it.
    ['a write to standard error', `fs.writeSync(1, Buffer.alloc(1 << 20), 0, 1 << 20); fs.writeSync(2, Buffer.from('not written'), 0, 11);`, ''],
    // Its end: status 1.
    ['the end', `fs.writeSync(1, Buffer.alloc(1 << 20), 0, 1 << 20);`, ''],
  ];
  for (const [what, program, stderr] of cases) {
    const result = runBehind(program, 'devfull');
    assert.deepStrictEqual({ status: result.status, signal: result.signal, stderr: result.stderr }, { status: 1, signal: null, stderr }, what);
  }
  // The same writes to a working output end well.
  const fine = runBehind(`for (let i = 0; i < 3; ++i) fs.writeSync(1, Buffer.alloc(1 << 20, 65), 0, 1 << 20); fs.writeSync(2, Buffer.from('ok'), 0, 2);`);
  assert.deepStrictEqual({ status: fine.status, stdout: fine.stdout.length, stderr: fine.stderr }, { status: 0, stdout: 3 << 20, stderr: 'ok' });
});
