// The node runner of the checker (build-web/torix5-check.js) against the
// native build/torix5-check: the examples' checks, failures with their
// replays, a faulty check file, a class with its JUnit and Gradescope files
// and a mutation report, each run by both in a scratch copy of the same
// files, must give the same exit status, the same bytes on standard output
// and standard error, and the same files.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { runBoth: runBothOf, writeFiles } = require('./node-vs-native.js');

const root = path.resolve(__dirname, '..', '..');
const native = path.join(root, 'build', 'torix5-check');
const runner = path.join(root, 'build-web', 'torix5-check.js');
const examples = path.join(root, 'examples');

// Runs the native program and the node runner with the same arguments, each
// in a fresh folder holding a copy of examples/ and `files` (name -> text),
// and asserts that both did the same. Gives the native run.
function runBoth(args, files, label) {
  return runBothOf({ tool: 'torix5-check', native, runner }, args, (dir) => {
    fs.cpSync(examples, path.join(dir, 'examples'), { recursive: true });
    writeFiles(dir, files);
  }, label);
}

const demoChecks = fs
  .readdirSync(examples, { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name)
  .flatMap((name) => fs.readdirSync(path.join(examples, name)).filter((f) => f.endsWith('.check')).map((f) => `examples/${name}/${f}`))
  .sort();

test("the examples' checks pass under both", () => {
  assert.ok(demoChecks.length >= 5, `check files found: ${demoChecks}`);
  const run = runBoth(demoChecks, [], 'examples');
  assert.strictEqual(run.status, 0, run.stdout.toString());
  assert.match(run.stdout.toString(), /^\d+ checks: (\d+) passed, 0 failed; \d+ of \d+ points\n$/m);
});

test('failures give the same lines and the same replays; a faulty check file the same problems', () => {
  const wrong =
    'load ../isa/isa.asm\nload hello.mm\ncheck expects what did not happen\n  run 000 limit 5000\n' +
    '  expect end halt\n  expect R1=0026 FLAG=0?????\n  expect printer "HELLO"\n  expect steps <= 100\n' +
    'check never ends\n  budget 2000\n  cm 000 0000000000\n  run\n  expect R0=0000\n';
  const run = runBoth(['examples/hello/wrong.check'], [['examples/hello/wrong.check', wrong]], 'failures');
  assert.strictEqual(run.status, 1);
  assert.ok(run.files.has('check-replays/wrong/01-expects-what-did-not-happen/session.txt'));
  assert.ok(run.files.has('check-replays/wrong/02-never-ends/session.txt'));

  const faulty = 'load\ncheck\n  expect R9=0000\n  run 400\nexpect end sideways\n';
  const bad = runBoth(['faulty.check'], [['faulty.check', faulty]], 'faulty');
  assert.strictEqual(bad.status, 2);
  assert.match(bad.stderr.toString(), /^faulty\.check:1: /);
});

test('a class: the same table, JUnit XML and Gradescope files', () => {
  const source = fs.readFileSync(path.join(examples, 'isa', 'isa.asm'), 'latin1');
  const broken = (from, to) => {
    assert.ok(source.includes(from), from);
    return source.replace(from, to);
  };
  const files = [
    ['class/good/isa.asm', source],
    ['class/alu/isa.asm', broken('spush:  L=R7 R=#1 SUB S=R7', 'spush:  L=R7 R=#1 ADD S=R7')],
    ['class/typo/isa.asm', broken('decode: DISP03 optab', 'decode: L=R9\n        DISP03 optab')],
    ['class/endless/isa.asm', broken('reset:  L=0 R=##0400 PASS S=R7', 'reset:  JUMP reset')],
    ['class/empty/.keep', ''],
  ];
  const run = runBoth(
    ['--jobs', '2', '--budget', '20000', '--junit', 'junit.xml', '--gradescope', 'gs', 'examples/isa/isa.check',
      'class/alu/', 'class/empty/', 'class/endless/', 'class/good/', 'class/typo/'],
    files,
    'class'
  );
  assert.strictEqual(run.status, 1);
  assert.match(run.stdout.toString(), /\ngood +[+ ]+ +(\d+)\/\1\n/);
  assert.ok(run.files.has('junit.xml'));
  assert.ok(run.files.has('gs/alu/results.json'));
});

test('a mutation report', () => {
  const files = [
    ['m.asm', '; m.asm\n        L=R1 R=#1 ADD S=R0\n        HALT\n        L=R2 S=R3\n'],
    ['m.check', 'load m.asm\ncheck adds one\n  set R1=0004\n  run\n  expect R0=0005\n  expect end halt\n'],
  ];
  const run = runBoth(['--jobs', '2', '--mutants', 'm.asm', 'm.check'], files, 'mutants');
  assert.strictEqual(run.status, 1);
  assert.match(run.stdout.toString(), /^mutants of m\.asm: 236 variants of 3 microinstructions/);
});
