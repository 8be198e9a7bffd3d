// The node runner of the microassembler (build-web/torix5-asm.js) against the
// native build/torix5-asm: every example source, a table of faulty sources
// and of command-line mistakes, each run by both in a scratch folder of its
// own, must give the same exit status, the same bytes on standard output and
// standard error, and the same files.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { runBoth: runBothOf, writeFiles } = require('./node-vs-native.js');

const root = path.resolve(__dirname, '..', '..');
const native = path.join(root, 'build', 'torix5-asm');
const runner = path.join(root, 'build-web', 'torix5-asm.js');
const examples = path.join(root, 'examples');

// Runs the native program and the node runner with the same arguments, each
// in a fresh folder that `files` (name -> bytes; a name ending in "/" is a
// folder) fills, from its subfolder `sub`, and asserts that both did the
// same. Gives the native run.
function runBoth(args, files, label, sub = '') {
  return runBothOf({ tool: 'torix5-asm', native, runner }, args, (dir) => writeFiles(dir, files), label, sub);
}

const sources = [];
for (const dir of fs.readdirSync(examples).filter((d) => fs.statSync(path.join(examples, d)).isDirectory())) {
  for (const name of fs.readdirSync(path.join(examples, dir))) {
    if (name.endsWith('.asm')) sources.push(path.join(dir, name));
  }
}

test('every example source: the same load file, listing and disassembly', () => {
  assert.ok(sources.length >= 5, `sources found: ${sources}`);
  for (const source of sources) {
    const base = path.basename(source, '.asm');
    const bytes = fs.readFileSync(path.join(examples, source));
    const kind = fs.existsSync(path.join(examples, path.dirname(source), `${base}.mm`)) ? 'mm' : 'cm';
    // In the examples' layout: the demos' sources name ../isa/isa.asm.
    const dir = path.dirname(source);
    const layout = [[`${dir}/${base}.asm`, bytes], ['isa/isa.asm', fs.readFileSync(path.join(examples, 'isa', 'isa.asm'))]];
    const run = runBoth([`${base}.asm`, '-o', `${base}.${kind}`, '-l', `${base}.lst`], layout, source, dir);
    assert.strictEqual(run.status, 0, run.stderr.toString());
    const image = run.files.get(path.join(dir, `${base}.${kind}`));
    // The committed image is what both make of the source.
    assert.ok(image.equals(fs.readFileSync(path.join(examples, path.dirname(source), `${base}.${kind}`))), source);
    const dis = runBoth(['-d', `${base}.${kind}`], [[`${base}.${kind}`, image]], source);
    assert.strictEqual(dis.status, 0);
    assert.ok(dis.stdout.length > 0);
    if (kind === 'mm') {
      // In the mnemonics of the instruction set the microprogram declares.
      const isa = runBoth(['-d', `${base}.mm`, '--isa', '../isa/isa.asm'], [...layout, [`${dir}/${base}.mm`, image]], source, dir);
      assert.strictEqual(isa.status, 0, isa.stderr.toString());
    }
  }
});

// Sources the assembler refuses: each line of the first three holds a fault
// of its own, and every faulty line is reported. Then sources it takes that
// are written oddly (CR LF, no line end, nothing at all).
const faulty = [
  ['FOO', 'NOP', '1234', 'L=XY R=MM S=IR', 'L=', 'SEQ=16', 'ALUF=8', 'MEMC=A', 'ADRS=200', 'R=#200', 'R=##10000',
    'R=##FFFF HALT', 'R=#5 JUMP 6', 'ADD SUB', 'JUMP', 'BRT ZER', 'DISP45', 'BRT ZR 1', 'JUMP 1000', 'JUMP nowhere',
    'JUMP a$b', 'JUMP 1+', 'JUMP 123456789', 'BRT ZER 200', 'DISP03 105', 'DISP45 104', 'DISP47 110', 'DISP47 FC4',
    'a: NOP', 'a: HALT', 'BAD: NOP', '1x: NOP', 'x: .org 10', '.equ x 1', '.cm', '.org 400', '.org',
    '.org 200', 'BRF NEG back', '.org 1FF', 'back: NOP', '.org 3FF', 'BRF0 T far', 'far: NOP',
    'JUMP caf\u00e9', '\u00ff\u00fe: NOP', 'L=PC \u00a5'].join('\n'),
  '.mm\n.org 3FE\nstart: 1 2 3\n10000\nundefined_word\nfine: start+1 0\n.org 0\n0 1',
  '.mm x\nNOP\n.mm',
  '; fine\r\nstart:  L=PC R=#1 ADD S=PC READ\r\n        JUMP start',
  '',
];

test('faulty and odd sources: the same messages, status and files', () => {
  for (const [i, source] of faulty.entries()) {
    const bytes = Buffer.from(source, 'latin1');
    const run = runBoth(['in.asm', '-o', 'out.cm', '-l', 'out.lst'], [['in.asm', bytes], ['out.cm', Buffer.from('kept\r\n')]], `source ${i}`);
    const refused = i < 3;
    assert.strictEqual(run.status, refused ? 1 : 0, `source ${i}`);
    assert.strictEqual(run.stderr.length > 0, refused, `source ${i}`);
    assert.strictEqual(run.files.get('out.cm').toString() === 'kept\r\n', refused, `source ${i}`);
  }
});

// What the assembler's own command-line tests leave out: a listing that
// cannot be written after the load file was, files in a folder, a source
// read as a load file, a disassembly to standard output.
test('files that cannot be read or written', () => {
  const a = [['a.asm', Buffer.from('NOP\n')], ['a.cm', Buffer.from('CM\r\n000  FFFFFF1E00\r\n')], ['dir/', null]];
  const cases = [
    ['a.asm', '-o', 'b.cm', '-l', 'dir'], ['a.asm', '-o', 'dir/b.cm', '-l', 'dir/b.lst'], ['-d', 'a.asm'],
    ['-d', 'a.cm'], ['-d', 'dir'], ['missing.asm', '-o', 'out.cm'], ['a.asm', '-o', 'a.asm'], ['--version'],
  ];
  for (const args of cases) runBoth(args, a, 'command line');
});
