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

let opened;
let server;
let page;
let pageErrors = [];

before(async () => {
  opened = await harness.openAtPrompt(site, { viewport: { width: 1366, height: 768 } });
  ({ server, page, pageErrors } = opened);
});

after(async () => {
  if (opened) await opened.close();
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
  await typeLines(['B', 'R', '002', '', '.']);
  assert.deepStrictEqual(pageErrors, []);
});

// ---- the editor panel ---------------------------------------------------------

const editor = (fn, arg) => page.evaluate(([f, a]) => window.torix5.editor[f](a), [fn, arg]);
const screen = () => page.evaluate(() => window.torix5.screen());
const count = (text, part) => text.split(part).length - 1;
async function waitForScreen(part, times = 1) {
  await page.waitForFunction(([p, n]) => window.torix5.screen().split(p).length - 1 >= n, [part, times], { timeout: 60000 });
}
// Clicks the Assemble (or Assemble and load) button and waits for its end.
async function clickAssemble(id = '#editor-assemble') {
  const before = await editor('assemblies');
  await page.click(id);
  await page.waitForFunction((n) => window.torix5.editor.assemblies() > n, before, { timeout: 60000 });
}
// Clicks Assemble and load and waits until the page's L dialog has loaded
// `name` and the prompt is back: a line typed before then would go to the
// dialog, or run before the load.
async function assembleAndLoad(name) {
  const loaded = `   LOAD FILE=${name}\n   OK ?(Y/N):Y\n LOADED TO CM\n>>`;
  const loads = count(await screen(), loaded);
  await clickAssemble('#editor-assemble-load');
  await waitForScreen(loaded, loads + 1);
}
// Scrolls line `n` of the open file to the middle of the editor (only the
// lines in sight are drawn) and waits until it is drawn.
async function showLine(n) {
  await page.evaluate((line) => {
    const { EditorView } = window.torix5.editor;
    const view = window.torix5.editor.view();
    view.dispatch({ effects: EditorView.scrollIntoView(view.state.doc.line(line).from, { y: 'center' }) });
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  }, n);
}
// Where the marks gutter of line `n` is, the line in sight.
async function gutterPoint(n) {
  await showLine(n);
  return page.evaluate((line) => {
    const view = window.torix5.editor.view();
    const coords = view.coordsAtPos(view.state.doc.line(line).from);
    const gutter = document.querySelector('.cm-asm-marks').getBoundingClientRect();
    return { x: gutter.left + gutter.width / 2, y: (coords.top + coords.bottom) / 2 };
  }, n);
}
// What the editor shows on line `n`: its classes of marks and the lint marks.
async function lineMarks(n) {
  await showLine(n);
  return page.evaluate((line) => {
    const view = window.torix5.editor.view();
    const { node } = view.domAtPos(view.state.doc.line(line).from);
    const lineElement = (node.nodeType === 1 ? node : node.parentElement).closest('.cm-line');
    return {
      classes: lineElement ? lineElement.className : '',
      underlined: lineElement ? lineElement.querySelectorAll('.cm-lintRange-error').length : 0,
    };
  }, n);
}
const lineOf = (text, part) => text.split('\n').findIndex((line) => line.includes(part)) + 1;

test('the editor highlights the language from the assembler\'s words, and marks unsaved changes', async () => {
  await page.selectOption('#editor-open', 'isa.asm');
  await page.waitForSelector('.editor-tab[data-name="isa.asm"][aria-current="true"]');
  // The words arrive from the worker; the microcode is below the
  // declarations of the instruction set.
  await page.waitForFunction(() => window.torix5.editor.highlighted(), null, { timeout: 30000 });
  await showLine(lineOf(isaSource.toString('latin1'), 'fetch:'));
  await page.waitForFunction(() => document.querySelector('#editor-host .cm-asm-alu'), null, { timeout: 10000 });
  const kinds = await page.evaluate(() => {
    const of = (kind) => [...document.querySelectorAll(`#editor-host .cm-asm-${kind}`)].map((e) => e.textContent);
    return { alu: of('alu'), memory: of('memory'), sequencer: of('sequencer'), labelDefinition: of('labelDefinition'),
      directive: of('directive'), register: of('register'), comment: of('comment').length, special: of('special') };
  });
  assert.ok(kinds.alu.includes('ADD') && kinds.alu.includes('PASS'), kinds.alu.join());
  assert.ok(kinds.memory.includes('READ'));
  assert.ok(kinds.sequencer.includes('DISP03') || kinds.sequencer.includes('JUMP'), kinds.sequencer.join());
  assert.ok(kinds.labelDefinition.includes('fetch:'), kinds.labelDefinition.join());
  assert.ok(kinds.directive.includes('.org'));
  assert.ok(kinds.register.includes('PC') && kinds.register.includes('MM'));
  assert.ok(kinds.comment > 5);
  assert.ok(kinds.special.includes('LDIR'));
  assert.strictEqual(await page.locator('.editor-tab[data-name="isa.asm"] .editor-unsaved').count(), 0);

  // Typing marks the tab; Ctrl-S saves into the folder (and so the program's).
  const text = await editor('text');
  await page.click('#editor-host .cm-content');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\n; a line of my own');
  await page.waitForSelector('.editor-tab[data-name="isa.asm"] .editor-unsaved');
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => !document.querySelector('.editor-tab[data-name="isa.asm"] .editor-unsaved'));
  const saved = Buffer.from(await page.evaluate(() => Array.from(window.torix5.file('isa.asm'))));
  assert.strictEqual(saved.toString('latin1'), `${text}\n; a line of my own`);
  await editor('setText', text);
  await page.click('#editor-save');
  assert.ok(Buffer.from(await page.evaluate(() => Array.from(window.torix5.file('isa.asm')))).equals(isaSource));
});

test('Assemble puts the native messages on their lines; mended, the files are the native ones', async () => {
  const good = isaSource.toString('latin1');
  const fetchLine = lineOf(good, 'fetch:');
  const broken = good.replace('L=MM LDIR', 'L=MM LDIRX').replace('DISP03 optab', 'DISP03 optabx');
  assert.notStrictEqual(broken, good);
  const expected = native(['isa.asm', '-o', 'isa.cm', '-l', 'isa.lst'], [['isa.asm', Buffer.from(broken, 'latin1')]]);
  assert.strictEqual(expected.status, 1);
  const messages = expected.err.toString('latin1').trim().split('\n');
  assert.ok(messages.some((m) => m.includes("unknown item 'LDIRX'")) && messages.some((m) => m.includes("undefined label 'optabx'")),
    messages.join('\n'));

  await editor('setText', broken);
  const before = await page.evaluate(() => Array.from(window.torix5.file('isa.cm')));
  // Ctrl-Enter in the editor assembles.
  const assemblies = await editor('assemblies');
  await page.click('#editor-host .cm-content');
  await page.keyboard.press('Control+Enter');
  await page.waitForFunction((n) => window.torix5.editor.assemblies() > n, assemblies);
  const problems = await editor('problems');
  assert.deepStrictEqual(problems.map((p) => `isa.asm:${p.line}: ${p.message}`), messages);
  // The list shows each message as the assembler wrote it; a click goes to its line.
  const listed = await page.$$eval('#editor-problems .editor-problem', (items) => items.map((i) => i.textContent));
  assert.deepStrictEqual(listed, messages);
  for (const problem of problems) {
    const marks = await lineMarks(problem.line);
    assert.ok(marks.underlined > 0, `line ${problem.line} is underlined`);
  }
  assert.ok(await page.locator('.cm-lint-marker-error').count() >= 1, 'the gutter marks a faulty line');
  await page.click(`#editor-problems .editor-problem[data-line="${problems[1].line}"]`);
  const cursorLine = await page.evaluate(() => {
    const view = window.torix5.editor.view();
    return view.state.doc.lineAt(view.state.selection.main.head).number;
  });
  assert.strictEqual(cursorLine, problems[1].line);
  // Hovering the underline shows the message.
  const underline = page.locator('.cm-lintRange-error').first();
  await underline.hover();
  await page.waitForSelector('.cm-tooltip-lint', { timeout: 10000 });
  const tip = await page.textContent('.cm-tooltip-lint');
  assert.ok(problems.some((p) => tip.includes(p.message)), tip);
  assert.deepStrictEqual(await page.evaluate(() => Array.from(window.torix5.file('isa.cm'))), before, 'no file was written');

  // Mended: no problems, and the load file and listing are the native ones.
  await editor('setText', good);
  await clickAssemble();
  assert.deepStrictEqual(await editor('problems'), []);
  assert.strictEqual(await page.locator('.cm-lintRange-error').count(), 0);
  const mended = native(['isa.asm', '-o', 'isa.cm', '-l', 'isa.lst'], [['isa.asm', isaSource]]);
  assert.ok(Buffer.from(await page.evaluate(() => Array.from(window.torix5.file('isa.cm')))).equals(mended.files.get('isa.cm')));
  assert.ok(Buffer.from(await page.evaluate(() => Array.from(window.torix5.file('isa.lst')))).equals(mended.files.get('isa.lst')));
  assert.ok(fetchLine > 0);
});

test('Assemble and load types L at >>; the hello demo runs to its HALT; a gutter click sets a break point', async () => {
  await page.waitForFunction(() => window.torix5.atPrompt());
  const loadDialog = '>>L\nLOAD\n  FILE NAME=?isa.cm\n   LOAD FILE=isa.cm\n   OK ?(Y/N):Y\n LOADED TO CM\n>>';
  const loads = count(await screen(), loadDialog);
  await clickAssemble('#editor-assemble-load');
  await waitForScreen(loadDialog, loads + 1);
  // The source is in CM: the line of CMAR (where the sessions before left
  // it) is marked, as the native listing gives it.
  const good = isaSource.toString('latin1');
  const listed = listingLines(native(['isa.asm', '-o', 'isa.cm', '-l', 'isa.lst'], [['isa.asm', isaSource]]).files.get('isa.lst'));
  await page.waitForFunction(() => window.torix5.editor.marks().cmar > 0);
  const { cmar, cmarAddress } = await editor('marks');
  assert.strictEqual(cmar, listed.get(parseInt(cmarAddress, 16)), `CMAR ${cmarAddress}`);

  await typeLines(['L', 'hello.mm', 'Y', 'R', '0', '5000']);
  await waitForScreen(' CPU HALT !');
  assert.match(await screen(), /1158 STEPS USED/);
  await page.waitForFunction(() => document.getElementById('printer').textContent.includes('HELLO FROM THE TORIX-5!'));
  // After the halt CMAR is 002, the fetch: the editor marks its line.
  const fetchLine = lineOf(good, 'fetch:');
  await page.waitForFunction((line) => window.torix5.editor.marks().cmar === line, fetchLine);

  // A click in the gutter of the fetch's line sets a break point there by
  // typing the B dialog; the run stops at it, and the editor marks the line.
  const point = await gutterPoint(fetchLine);
  await page.mouse.click(point.x, point.y);
  // Typed as the operator would, each line when the console asks for it.
  await waitForScreen('>>B\nBREAK POINT\n  B?S\nSET\n   ADRS ?002\n   ADRS ?\n  B?.\n');
  await page.waitForFunction((line) => window.torix5.editor.marks().breaks.includes(line), fetchLine);
  const breaks = count(await screen(), ' BREAK !! AT 002');
  await typeLines(['L', 'hello.mm', 'Y', 'R', '0', '5000']);
  await waitForScreen(' BREAK !! AT 002', breaks + 1);
  await page.waitForFunction((line) => window.torix5.editor.marks().cmar === line, fetchLine);
  const marks = await lineMarks(fetchLine);
  assert.match(marks.classes, /cm-asm-cmar-line/);
  assert.match(marks.classes, /cm-asm-break-line/);
  // The view's CM list gives each word's label and source line beside its
  // disassembly.
  const row = await page.waitForFunction(() => {
    const r = document.querySelector('#datapath tr[data-cm-address="002"]');
    const label = r && r.querySelector('.dp-cm-label');
    return label && [label.textContent, r.querySelector('.dp-source-line').textContent];
  });
  assert.deepStrictEqual(await row.jsonValue(), ['fetch', 'L=PC R=#1 ADD S=PC READ']);

  // A break point typed at the console shows in the gutter; one cleared by a
  // second click goes.
  const decodeLine = lineOf(good, 'DISP03 optab');
  await typeLines(['B', 'S', '004', '', '.']);
  await page.waitForFunction((line) => window.torix5.editor.marks().breaks.includes(line), decodeLine);
  const resetDialog = '  B?R\nRESET\n   ADRS ?002\n   ADRS ?\n  B?.\n';
  const resets = count(await screen(), resetDialog);
  const again = await gutterPoint(fetchLine);
  await page.mouse.click(again.x, again.y);
  await page.waitForFunction((line) => !window.torix5.editor.marks().breaks.includes(line), fetchLine);
  await waitForScreen(resetDialog, resets + 1);
  assert.deepStrictEqual(pageErrors, []);
});

test('a source edited since its assembly says so and marks no line until it is assembled again', async () => {
  const good = isaSource.toString('latin1');
  const fetchLine = lineOf(good, 'fetch:');
  await page.waitForFunction((line) => window.torix5.editor.marks().cmar === line, fetchLine);
  await page.click('#editor-host .cm-content');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('; edited\n');
  await page.waitForFunction(() => window.torix5.editor.marks().cmar === 0 && window.torix5.editor.marks().breaks.length === 0);
  assert.match(await editor('status'), /edited since its last assembly/);
  // Saved, a change of comments only assembles into the words in CM: its
  // lines are followed again, one further down.
  await page.keyboard.press('Control+s');
  await typeLines(['R', 'CNT', '1']);
  await page.waitForFunction((line) => window.torix5.editor.marks().cmar === line, lineOf(good, 'L=MM LDIR') + 1);
  // A changed word, saved but not assembled, is not what CM holds: no mark.
  await editor('setText', good.replace('L=PC R=#1 ADD S=PC READ', 'L=PC R=#2 ADD S=PC READ'));
  await page.keyboard.press('Control+s');
  await typeLines(['R', 'CNT', '1']);
  assert.strictEqual((await editor('marks')).cmar, 0);
  assert.match(await editor('status'), /edited since its last assembly/);
  // Assembled and loaded: followed again.
  await assembleAndLoad('isa.cm');
  await typeLines(['R', '0', '1']);
  await page.waitForFunction((line) => window.torix5.editor.marks().cmar === line, lineOf(good, 'reset:') + 1);
  await editor('setText', good);
  await assembleAndLoad('isa.cm');
  await typeLines(['R', '0', '1']);
  await page.waitForFunction((line) => window.torix5.editor.marks().cmar === line, lineOf(good, 'reset:') + 1);
});

test('a run stopped by an error marks the line of the word that reported it; New file starts a source', async () => {
  // New file: asks for a name, puts an empty file of it into the folder and opens it.
  page.once('dialog', (dialog) => dialog.accept('calls.asm'));
  await page.click('#editor-new');
  await page.waitForSelector('.editor-tab[data-name="calls.asm"][aria-current="true"]');
  assert.strictEqual((await folderFile('calls.asm')).length, 0);
  assert.strictEqual(await editor('text'), '');
  assert.match(await editor('status'), /calls\.asm is a new empty file/);
  // A name the folder holds opens that file; a name it cannot hold is refused.
  assert.strictEqual(await editor('newFile', 'isa.asm'), 'isa.asm');
  assert.strictEqual(await editor('current'), 'isa.asm');
  assert.strictEqual(await editor('newFile', 'a/b.asm'), null);
  assert.match(await editor('status'), /cannot be a file's name/);
  await editor('open', 'calls.asm');

  // 001 calls 002, which jumps back to 001: the ninth call finds the CMAR
  // stack full (ERROR 14), and CMAR is left at 002, a line further on.
  const calls = 'start:  R=#0 S=R1\nloop:   CALL sub        ; never returns\nsub:    L=R1 R=#1 ADD S=R1 JUMP loop\n';
  await editor('setText', calls);
  await assembleAndLoad('calls.cm');
  const errors = count(await screen(), 'ERROR 14');
  await typeLines(['R', '0', '100']);
  await waitForScreen('ERROR 14', errors + 1);
  await page.waitForFunction(() => { const m = window.torix5.editor.marks(); return m.stopped && m.cmar === 3; });
  assert.deepStrictEqual((await editor('marks')).stopped, { line: 2, message: 'ERROR 14 at 001' });
  assert.match((await lineMarks(2)).classes, /cm-asm-stopped-line/);
  assert.doesNotMatch((await lineMarks(3)).classes, /cm-asm-stopped-line/);
  assert.strictEqual(await page.locator('.cm-asm-stopped-mark').count(), 1);
  assert.match(await editor('status'), /The run stopped with ERROR 14 at 001, line 2\./);
  // CMAR changed by hand: the mark stays where the run stopped.
  await typeLines(['C', 'CMAR', '000', '.']);
  await page.waitForFunction(() => window.torix5.editor.marks().cmar === 1);
  assert.strictEqual((await editor('marks')).stopped.line, 2);
  // A run that ends without an error (one step: the next call would find
  // the stack still full) takes the mark away.
  await typeLines(['R', '0', '1']);
  await page.waitForFunction(() => window.torix5.editor.marks().stopped === null);
  assert.doesNotMatch(await editor('status'), /ERROR/);
  assert.deepStrictEqual(pageErrors, []);
});

test('at 1366 x 768 the editor, the terminal and the data path share the screen; the bars resize them', async () => {
  const boxes = await page.evaluate(() => Object.fromEntries(['editor-host', 'terminal', 'datapath', 'files', 'printer']
    .map((id) => { const r = document.getElementById(id).getBoundingClientRect(); return [id, { left: r.left, top: r.top, right: r.right, bottom: r.bottom }]; })));
  const visible = (b) => b.left >= 0 && b.right <= 1366 && b.top >= 0 && b.top < 768 - 100 && b.bottom > b.top;
  for (const id of ['editor-host', 'terminal', 'datapath']) assert.ok(visible(boxes[id]), `${id}: ${JSON.stringify(boxes[id])}`);
  assert.ok(boxes['editor-host'].right <= boxes.terminal.left, 'the editor is left of the terminal');
  assert.ok(boxes.terminal.bottom <= boxes.datapath.top, 'the data path is under the terminal');
  assert.strictEqual(await page.evaluate(() => document.documentElement.scrollHeight), 768, 'the page does not scroll');
  // The terminal keeps the console's widest lines on one line.
  assert.ok(await page.evaluate(() => document.querySelector('#terminal .xterm-rows').children.length > 5));
  const columns = await page.evaluate(() => window.torix5.screen().split('\n')[0].length >= 0 && document.querySelector('#terminal .xterm-screen').getBoundingClientRect().width);
  assert.ok(columns > 600, `terminal width ${columns}`);

  // The bar between the sides moves with the arrow keys, and is kept.
  await page.focus('#split-sides');
  const width = () => page.evaluate(() => document.getElementById('editor-panel').getBoundingClientRect().width);
  const before = await width();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.ok(await width() > before + 20, 'wider');
  assert.ok(await page.evaluate(() => JSON.parse(localStorage.getItem('torix5-panes'))['split-sides'] > 40));
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
});
