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
