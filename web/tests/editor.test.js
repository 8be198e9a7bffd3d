// The microassembler in the page (run in the page's worker) against the
// native build/torix5-asm, and the source lines of the microprogram in CM
// that the worker gives the page, in headless chromium.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const site = path.join(root, 'build-web');
const examples = path.join(root, 'examples');
const nativeAsm = path.join(root, 'build', 'torix5-asm');

let server;
let browser;
let page;
let pageErrors = [];

before(async () => {
  server = await harness.serve(site);
  browser = await harness.launch();
  ({ pageErrors } = browser);
  page = await browser.firstPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.torix5 && window.torix5.atPrompt(), null, { timeout: 60000 });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Runs the native torix5-asm in a scratch folder holding `files` (names may
// have folders: "isa/isa.asm"), from its subfolder `sub`; gives its status,
// its two outputs and the files of that subfolder afterwards.
function native(args, files, sub = '.') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-asm-native-'));
  try {
    for (const [name, bytes] of files) {
      fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
      fs.writeFileSync(path.join(dir, name), bytes);
    }
    const cwd = path.join(dir, sub);
    fs.mkdirSync(cwd, { recursive: true });
    const result = spawnSync(nativeAsm, args, { cwd });
    const out = new Map();
    for (const name of fs.readdirSync(cwd)) {
      if (fs.statSync(path.join(cwd, name)).isFile()) out.set(name, fs.readFileSync(path.join(cwd, name)));
    }
    return { status: result.status, out: result.stdout, err: result.stderr, files: out };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
// The native run of a source of examples/ in the examples' own layout, where
// the demos' sources find ../isa/isa.asm.
const isaSource = fs.readFileSync(path.join(examples, 'isa', 'isa.asm'));
function nativeInExamples(args, name, bytes, demo) {
  return native(args, [[`${demo}/${name}`, bytes], ['isa/isa.asm', isaSource]], demo);
}

// Runs the command in the page; gives its status, outputs and time, and the
// folder's files as the page holds them once the worker has sent them.
async function inPage(args) {
  const run = await page.evaluate(async (a) => {
    const r = await window.torix5.assemble(a);
    return { status: r.status, out: Array.from(r.out), err: Array.from(r.err), ms: r.ms };
  }, args);
  return { status: run.status, out: Buffer.from(run.out), err: Buffer.from(run.err), ms: run.ms };
}
async function folderFile(name) {
  const bytes = await page.evaluate((n) => { const b = window.torix5.file(n); return b ? Array.from(b) : null; }, name);
  return bytes ? Buffer.from(bytes) : null;
}
async function putFile(name, bytes) {
  await page.setInputFiles('#upload', { name, mimeType: 'application/octet-stream', buffer: bytes });
  await page.waitForFunction(([n, size]) => window.torix5.file(n) && window.torix5.file(n).length === size, [name, bytes.length]);
}
async function typeLines(lines) {
  for (const line of lines) {
    const waits = await page.evaluate(() => window.torix5.waits());
    await page.evaluate((l) => window.torix5.typeLine(l), line);
    await page.waitForFunction((n) => window.torix5.waits() > n, waits, { timeout: 60000 });
  }
}

const exampleSources = [];
for (const dir of fs.readdirSync(examples, { withFileTypes: true }).filter((d) => d.isDirectory())) {
  for (const name of fs.readdirSync(path.join(examples, dir.name))) {
    if (name.endsWith('.asm')) exampleSources.push([name, path.join(examples, dir.name, name), dir.name]);
  }
}

test('the page assembles every example source of its folder into the native load file and listing', async () => {
  assert.ok(exampleSources.length >= 5);
  const files = await page.evaluate(() => window.torix5.files());
  for (const [name, file, demo] of exampleSources) {
    assert.ok(files.includes(name), `${name} is in the starting folder`);
    const base = name.slice(0, -4);
    const kind = fs.existsSync(file.slice(0, -4) + '.mm') ? 'mm' : 'cm';
    const args = [name, '-o', `${base}.${kind}`, '-l', `${base}.lst`];
    const expected = nativeInExamples(args, name, fs.readFileSync(file), demo);
    const got = await inPage(args);
    assert.strictEqual(got.status, 0, `${name}: ${got.err}`);
    assert.strictEqual(got.err.length, 0);
    for (const out of [`${base}.${kind}`, `${base}.lst`]) {
      await page.waitForFunction((n) => window.torix5.file(n) !== undefined, out);
      assert.ok((await folderFile(out)).equals(expected.files.get(out)), `${out} differs from the native one`);
    }
    if (name === 'isa.asm') console.log(`# assembling isa.asm with its listing in the page's worker: ${got.ms.toFixed(1)} ms`);
  }
  // A disassembly to standard output.
  const dis = await inPage(['-d', 'hello.mm']);
  assert.strictEqual(dis.status, 0);
  assert.ok(dis.out.equals(native(['-d', 'hello.mm'], [['hello.mm', fs.readFileSync(path.join(examples, 'hello', 'hello.mm'))]]).out));
  assert.deepStrictEqual(pageErrors, []);
});

test('a faulty source and command-line mistakes give the native messages, and no file', async () => {
  const bad = Buffer.from('start: NOP\nJUMP nowhere\nADD SUB\nL=XY ; caf\xe9\n\xff: HALT\r\n.org 400\n', 'latin1');
  await putFile('bad.asm', bad);
  const cases = [
    ['bad.asm', '-o', 'bad.cm', '-l', 'bad.lst'], ['bad.asm'], ['missing.asm', '-o', 'x.cm'], ['-q'],
    ['bad.asm', '-o', 'bad.asm'], ['-d', 'bad.asm'], ['--version'],
  ];
  for (const args of cases) {
    const expected = native(args, [['bad.asm', bad]]);
    const got = await inPage(args);
    assert.strictEqual(got.status, expected.status, args.join(' '));
    assert.ok(got.err.equals(expected.err), `${args.join(' ')}: ${got.err} / ${expected.err}`);
    assert.ok(got.out.equals(expected.out), args.join(' '));
  }
  const files = await page.evaluate(() => window.torix5.files());
  for (const name of ['bad.cm', 'bad.lst', 'x.cm']) assert.ok(!files.includes(name), name);
});

// The lines the listing gives each CM address: "AAA  WWWWWWWWWW  LINE ...".
function listingLines(listing) {
  const lines = new Map();
  for (const line of listing.toString('latin1').split('\n')) {
    const m = /^([0-9A-F]{3})  [0-9A-F]{10} +(\d+)/.exec(line);
    if (m) lines.set(parseInt(m[1], 16), Number(m[2]));
  }
  return lines;
}

test('the worker gives the words of the language by kind, from the assembler\'s tables', async () => {
  const words = await page.evaluate(() => window.torix5.asmLanguage());
  assert.deepStrictEqual(Object.keys(words).sort(), ['alu', 'condition', 'directive', 'field', 'lbus', 'memory', 'nothing',
    'rbus', 'sbus', 'sequencer', 'shift', 'special']);
  assert.ok(words.alu.includes('ADD') && words.special.includes('HALT') && words.sequencer.includes('DISP47'));
  assert.ok(words.lbus.includes('R(IR67+1)') && words.directive.includes('.org') && words.field.includes('ADRS'));
});

test('the worker tells the page CMAR, the break points and the source lines of the microprogram in CM', async () => {
  const states = await page.evaluateHandle(() => {
    const seen = [];
    window.addEventListener('torix5-cm-sources', (event) => seen.push(event.detail));
    window.torix5.wantSources(true);
    return seen;
  });
  const latest = () => states.evaluate((seen) => seen[seen.length - 1]);
  await page.waitForFunction((seen) => seen.length > 0, states);
  await typeLines(['L', 'isa.cm', 'Y', 'B', 'S', '002', '01A', '', '.']);
  let state = await latest();
  assert.strictEqual(state.cmar, '000');
  assert.deepStrictEqual(state.breakPoints, ['002', '01A']);
  assert.deepStrictEqual(state.sources.map((s) => s.name), ['isa.asm']);
  const isaAsm = fs.readFileSync(path.join(examples, 'isa', 'isa.asm'));
  const expected = listingLines(native(['isa.asm', '-o', 'isa.cm', '-l', 'isa.lst'], [['isa.asm', isaAsm]]).files.get('isa.lst'));
  assert.ok(expected.size > 100, 'the listing gives the lines');
  assert.deepStrictEqual(new Map(state.sources[0].lines), expected);

  // A copy under another name counts too; the one edited so that it no
  // longer assembles into what CM holds does not.
  await putFile('copy-of-isa.asm', isaAsm);
  await typeLines(['B', 'R', '01A', '', '.']);
  state = await latest();
  assert.deepStrictEqual(state.breakPoints, ['002']);
  assert.deepStrictEqual(state.sources.map((s) => s.name), ['copy-of-isa.asm', 'isa.asm']);
  const edited = Buffer.from(isaAsm.toString('latin1').replace(/L=PC R=#1 ADD S=PC READ/, 'L=PC R=#2 ADD S=PC READ'), 'latin1');
  assert.ok(!edited.equals(isaAsm));
  await putFile('isa.asm', edited);
  await typeLines(['R', '0', '3']);
  state = await latest();
  assert.deepStrictEqual(state.sources.map((s) => s.name), ['copy-of-isa.asm']);
  assert.notStrictEqual(state.cmar, '000');
  await putFile('isa.asm', isaAsm);
  assert.deepStrictEqual(pageErrors, []);
});
