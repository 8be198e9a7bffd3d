// End-to-end tests of the data-path view in the built page (build-web/), in
// Debian's chromium, headless, driven by playwright-core: the view's buttons
// type at the page's console, the values drawn equal what the console's D
// command lists at the same point, the highlighted paths follow the fields
// of the word that ran, a run shows changing values until Stop, and a hidden
// view gets no pictures. Screenshots go to build/datapath-screens/.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const site = path.join(root, 'build-web');
const screens = path.join(root, 'build', 'datapath-screens');

const REGISTER_HEADER = 'CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7';
const BUS_HEADER = 'LBUS RBUS ABUS SBUS IOBUS';

let server;
let browser;
let page;
let pageErrors = [];

before(async () => {
  fs.mkdirSync(screens, { recursive: true });
  server = await harness.serve(site);
  browser = await harness.launch({ viewport: { width: 1400, height: 1000 } });
  pageErrors = browser.pageErrors;
  page = await browser.firstPage();
  await page.goto(server.url);
  await waitForPrompt();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const screen = () => page.evaluate(() => window.torix5.screen());
const updates = async () => Number(await page.getAttribute('#datapath', 'data-updates'));

async function waitForPrompt(timeout = 60000) {
  try {
    await page.waitForFunction(() => window.torix5 && window.torix5.atPrompt(), null, { timeout });
  } catch (error) {
    const text = await screen().catch(() => '(page gone)');
    throw new Error(`no ">>" prompt; the screen's end:\n${text.trimEnd().slice(-1500)}`);
  }
}

// Types lines at the terminal, as the operator does, all at once; then waits
// for the ">>" prompt.
async function typeAtPrompt(lines) {
  await page.focus('#terminal .xterm-helper-textarea');
  for (const line of lines) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
  }
  await waitForPrompt();
}

// Presses one of the view's buttons at the prompt and waits for the next one.
async function press(action) {
  assert.ok(await page.evaluate(() => window.torix5.atPrompt()), `${action}: at the prompt`);
  assert.strictEqual(await page.isEnabled(`#datapath [data-action="${action}"]`), true, `${action} is enabled`);
  await page.click(`#datapath [data-action="${action}"]`);
  await waitForPrompt();
}

// The registers, flags and buses of the D command's last listing.
async function dumped() {
  // Typed as the view's buttons type (the keyboard's own typing is tested
  // elsewhere): a step here is one dialog, not dozens of key presses.
  await page.evaluate((lines) => { for (const line of lines) window.torix5.typeLine(line); }, ['D', 'R', 'B', '.']);
  await waitForPrompt();
  const lines = (await screen()).split('\n').map((l) => l.trimEnd());
  const r = lines[lines.lastIndexOf(REGISTER_HEADER) + 1];
  const b = lines[lines.lastIndexOf(BUS_HEADER) + 1];
  const v = {
    CMAR: r.slice(0, 3), MAR: r.slice(5, 9), C: r.slice(10, 12), PC: r.slice(13, 17), IR: r.slice(18, 22),
    ZER: r[23], NEG: r[24], CRY: r[25], OVR: r[26], CZ: r[27], T: r[28], FSRdigit: r[31],
  };
  for (let n = 0; n < 8; ++n) v[`R${n}`] = r.slice(34 + 5 * n, 38 + 5 * n);
  ['LBUS', 'RBUS', 'ABUS', 'SBUS', 'IOBUS'].forEach((name, i) => { v[name] = b.slice(5 * i, 5 * i + 4); });
  return v;
}

function drawn() {
  return page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('#datapath [data-reg]')].map((n) => [n.getAttribute('data-reg'), n.getAttribute('data-value')])));
}

function assertDrawnEqualsDump(view, dump, where) {
  for (const [name, value] of Object.entries(dump)) {
    if (name === 'FSRdigit') assert.strictEqual(view.FSR.slice(-1), value, `FSR ${where}`);
    else assert.strictEqual(view[name], value, `${name} ${where}`);
  }
}

// What the view shows of the last microinstruction.
function lastStep() {
  return page.evaluate(() => {
    const root = document.getElementById('datapath');
    const attrs = Object.fromEntries([...root.attributes].filter((a) => a.name.startsWith('data-last-')).map((a) => [a.name.slice(10), a.value]));
    const active = root.getAttribute('data-active-paths').split(' ');
    const consistent = [...root.querySelectorAll('[data-path]')].every((n) =>
      n.getAttribute('data-path').split(' ').some((id) => active.includes(id)) === (n.getAttribute('data-active') === '1'));
    const codes = Object.fromEntries([...root.querySelectorAll('[data-field]')].map((n) => [n.getAttribute('data-field'), n.getAttribute('data-code')]));
    return { attrs, active, consistent, codes, mir: root.querySelector('[data-reg="MIR"]').getAttribute('data-value') };
  });
}

// A word's ten fields, read from its hex text independently of the view.
function fieldsOf(word) {
  const bits = BigInt(`0x${word}`);
  const layout = [['LSRC', 0, 3], ['RSRC', 4, 7], ['ALUF', 8, 10], ['SHFT', 11, 13], ['SDST', 14, 17],
    ['MEMC', 18, 19], ['SEQ', 20, 23], ['COND', 24, 26], ['SPEC', 27, 30], ['ADRS', 31, 39]];
  return Object.fromEntries(layout.map(([name, a, b]) => [name, Number((bits >> BigInt(39 - b)) & ((1n << BigInt(b - a + 1)) - 1n))]));
}

const CHOSEN = [
  ['register-to-register-add', (f, a) => f.ALUF === 0 && /^R\d$/.test(a.lbus) && /^R\d$/.test(a.rbus) && /^R\d$/.test(a.sbus)],
  ['memory-read-request', (f, a) => f.MEMC === 0 && a.memory === 'READ'],
  ['memory-read-taken', (f, a) => f.LSRC === 12 && a['read-taken'] === '1'],
  ['branch-taken', (f, a) => [3, 4].includes(f.SEQ) && a.choice === 'target' && a.held !== '-1'],
  ['branch-not-taken', (f, a) => [3, 4].includes(f.SEQ) && a.choice === 'next' && a.held !== '-1'],
  ['io-instruction', (f, a) => f.SPEC === 7 && a.io === 'OUTPUT'],
];

// The paths lit for a word agree with its fields.
function checkPaths(name, step, cmar) {
  const f = fieldsOf(step.mir);
  const a = step.attrs;
  const lit = (id) => step.active.includes(id);
  assert.ok(step.consistent, `${name}: lit elements and active paths agree`);
  for (const [field, code] of Object.entries(f)) assert.strictEqual(parseInt(step.codes[field], 16), code, `${name}: ${field}`);
  const aluNames = { 0: 'ADD', 1: 'SUB', 2: 'AND', 3: 'OR', 4: 'XOR', 7: 'PASS' };
  if (f.ALUF !== 5) assert.strictEqual(a.alu, aluNames[f.ALUF], `${name}: ALU`);
  const lsrc = ['R0', 'R1', 'R2', 'R3', 'R4', 'R5', 'R6', 'R7', null, null, 'PC', 'IOBUS', 'MM', 'IR', 'FSR', '0'][f.LSRC];
  if (lsrc) assert.ok(lit(`lbus:${lsrc}`), `${name}: LBUS from ${lsrc}`);
  assert.strictEqual(step.active.filter((id) => id.startsWith('lbus:')).length, 1, `${name}: one LBUS source`);
  if (f.RSRC < 8) assert.ok(lit(`rbus:R${f.RSRC}`), `${name}: RBUS from R${f.RSRC}`);
  if (f.SDST < 8) assert.ok(lit(`sbus:R${f.SDST}`), `${name}: SBUS to R${f.SDST}`);
  if (f.SDST === 12) assert.ok(lit('sbus:PC'), `${name}: SBUS to PC`);
  if (f.SDST === 15) assert.ok(!step.active.some((id) => id.startsWith('sbus:')), `${name}: SBUS stored nowhere`);
  assert.strictEqual(lit('mem:READ'), f.MEMC === 0, `${name}: read request`);
  assert.strictEqual(lit('mem:WRITE'), f.MEMC === 1, `${name}: write request`);
  assert.strictEqual(lit('io:OUTPUT'), f.SPEC === 7 && f.RSRC !== 11, `${name}: output instruction`);
  assert.strictEqual(a.target, cmar, `${name}: the sequencer went to CMAR`);
  if (f.SEQ === 3 || f.SEQ === 4) {
    const toTarget = a.choice === 'target';
    assert.ok(lit(toTarget ? 'seq:target' : 'seq:next'), `${name}: the choice lit`);
    assert.ok(!lit(toTarget ? 'seq:next' : 'seq:target'), `${name}: the other choice dark`);
    // BRT goes to the target when its condition held, BRF when it did not.
    assert.strictEqual(a.held, String(toTarget === (f.SEQ === 3) ? 1 : 0), `${name}: condition`);
  }
}

test('Step on the hello demo: every value drawn equals D, chosen words light their paths', async () => {
  await typeAtPrompt(['L', 'isa.cm', 'Y', 'L', 'hello.mm', 'Y']);
  const found = new Map();
  let steps = 0;
  // After a step: the drawing against D (after every step when `always`,
  // else after the steps of a kind not seen before), and the paths of each
  // kind's first word.
  const afterStep = async (where, always = true) => {
    const step = await lastStep();
    const view = await drawn();
    const f = fieldsOf(step.mir);
    const newKinds = CHOSEN.filter(([name, matches]) => !found.has(name) && matches(f, step.attrs));
    if (!always && newKinds.length === 0) return;
    const dump = await dumped();
    assertDrawnEqualsDump(view, dump, where);
    for (const [name] of newKinds) {
      found.set(name, step);
      checkPaths(name, step, dump.CMAR);
      await page.locator('#datapath').screenshot({ path: path.join(screens, `page-${name}.png`) });
    }
  };
  // Single steps until every chosen kind of word has been seen (the demo's
  // first 60 steps hold every kind): the first 20 each checked against D,
  // after them the steps of a new kind.
  for (; steps < 20 || (found.size < CHOSEN.length && steps < 60); ++steps) {
    await press('step');
    await afterStep(`after step ${steps + 1}`, steps < 20);
    if (steps === 4) await page.locator('#datapath').screenshot({ path: path.join(screens, 'page-after-5-steps.png') });
  }
  // Step N up to one step before the demo's HALT (a run of the same length
  // halts there), then single steps until the HALT word.
  await page.fill('#datapath [data-action="n"]', String(1157 - steps));
  await press('step-n');
  steps = 1157;
  await afterStep(`after step ${steps}`);
  // Every run closes with " CPU HALT !"; the demo's own halt is its HALT word.
  while (await page.getAttribute('#datapath', 'data-last-special') !== 'HALT') {
    assert.ok(steps < 1200, 'the demo halts');
    await press('step');
    ++steps;
    await afterStep(`after step ${steps}`);
  }
  assert.strictEqual(steps, 1158, 'the demo halts at its 1158th step, as in one run');
  await page.waitForFunction(() => document.getElementById('printer').textContent.includes('HELLO FROM THE TORIX-5!'));
  for (const [name] of CHOSEN) assert.ok(found.has(name), `the session has a step of the kind ${name}`);
  await page.screenshot({ path: path.join(screens, 'page-hello-halt.png'), fullPage: true });
  assert.deepStrictEqual(pageErrors, []);
});

test('the buttons are disabled while a dialog or a run goes on', async () => {
  await waitForPrompt();
  const enabled = () => page.evaluate(() => ['step', 'step-n', 'run'].map((a) => !document.querySelector(`#datapath [data-action="${a}"]`).disabled));
  assert.deepStrictEqual(await enabled(), [true, true, true]);
  await page.focus('#terminal .xterm-helper-textarea');
  await page.keyboard.type('R');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.torix5.screen().trimEnd().endsWith('CMAR=?'));
  assert.deepStrictEqual(await enabled(), [false, false, false]);
  const typedBefore = await screen();
  await page.click('#datapath [data-action="step"]', { force: true });
  assert.strictEqual(await screen(), typedBefore, 'a disabled button types nothing');
  await typeAtPrompt(['']);        // an empty start address: no run
  assert.deepStrictEqual(await enabled(), [true, true, true]);
});

test('Run on an endless loop: the values change while it runs, Stop ends it', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-loop-'));
  // Pictures are taken where the run yields, after whole blocks of 8000
  // (hexadecimal) steps, so a value that grows evenly repeats itself from
  // picture to picture. R2 counts the rounds and R0 adds the counts up, so
  // R0 grows with the square of the steps and keeps changing.
  fs.writeFileSync(path.join(work, 'loop.asm'), [
    '        L=0 R=#1 PASS S=R1',
    'loop:   L=R2 R=R1 ADD S=R2',
    '        L=R0 R=R2 ADD S=R0',
    '        L=R0 R=R1 ADD S=R0 JUMP loop', ''].join('\n'));
  execFileSync(path.join(root, 'build', 'torix5-asm'), ['loop.asm', '-o', 'loop.cm'], { cwd: work });
  const image = fs.readFileSync(path.join(work, 'loop.cm'), 'latin1');
  fs.rmSync(work, { recursive: true, force: true });
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(text, (c) => c.charCodeAt(0))], 'loop.cm'));
    document.getElementById('files-panel').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, image);
  await page.waitForSelector('#files li[data-name="loop.cm"]');
  await typeAtPrompt(['L', 'loop.cm', 'Y', 'R', '0', '1']);
  await page.click('#datapath [data-action="run"]');
  // Pictures come during the run: R0 counts the loop's steps.
  const seen = new Set();
  const sequences = new Set();
  // Six pictures at least, and more (up to 40) until R0 has shown three values.
  for (let i = 0; i < 40 && (i < 6 || seen.size < 3); ++i) {
    const n = await updates();
    await page.waitForFunction((k) => Number(document.getElementById('datapath').getAttribute('data-updates')) > k, n, { timeout: 5000 });
    assert.strictEqual(await page.evaluate(() => window.torix5.atPrompt()), false, 'the run goes on');
    assert.strictEqual(await page.isDisabled('#datapath [data-action="step"]'), true, 'Step is disabled during the run');
    seen.add(await page.getAttribute('#datapath [data-reg="R0"]', 'data-value'));
    sequences.add(await page.getAttribute('#datapath', 'data-last-sequence'));
  }
  await page.locator('#datapath').screenshot({ path: path.join(screens, 'page-loop-running.png') });
  await page.click('#datapath [data-action="stop"]');
  assert.ok(seen.size >= 3, `R0 changes during the run (${[...seen]})`);
  assert.ok([...sequences].every((s) => s === 'NEXT' || s === 'JUMP'), `the loop's words (${[...sequences]})`);
  await waitForPrompt(5000);
  assert.match(await screen(), /STEPS USED/);
  const view = await drawn();
  assertDrawnEqualsDump(view, await dumped(), 'after Stop');
  assert.deepStrictEqual(pageErrors, []);
});

test('a hidden view gets no pictures, not even during a run; shown again, it catches up', async () => {
  await waitForPrompt();
  await page.click('#datapath-toggle');
  assert.strictEqual(await page.isHidden('#datapath'), true);
  const before = await updates();
  await page.focus('#terminal .xterm-helper-textarea');
  for (const line of ['R', 'CNT', '-12345']) { await page.keyboard.type(line); await page.keyboard.press('Enter'); }
  await page.waitForFunction(() => document.getElementById('state').textContent === 'working');
  await page.waitForTimeout(1500);
  assert.strictEqual(await page.evaluate(() => window.torix5.atPrompt()), false, 'the run goes on');
  assert.strictEqual(await updates(), before, 'no picture while hidden');
  await page.click('#datapath-toggle');
  await page.waitForFunction((k) => Number(document.getElementById('datapath').getAttribute('data-updates')) > k, before, { timeout: 5000 });
  await page.evaluate(() => window.torix5.stop());
  await waitForPrompt(5000);
  // Hidden at the prompt, then shown: the picture comes at once.
  await page.click('#datapath-toggle');
  const hiddenAt = await updates();
  await typeAtPrompt(['R', 'CNT', '5']);
  assert.strictEqual(await updates(), hiddenAt);
  await page.click('#datapath-toggle');
  await page.waitForFunction((k) => Number(document.getElementById('datapath').getAttribute('data-updates')) > k, hiddenAt, { timeout: 5000 });
  assertDrawnEqualsDump(await drawn(), await dumped(), 'shown again');
  assert.deepStrictEqual(pageErrors, []);
});

test('with the microprogram\'s source in the folder, MM around PC and IR read as its instructions', async () => {
  await waitForPrompt();
  // isa.asm is one of the folder's starting files.
  await page.waitForSelector('#files li[data-name="isa.asm"]');
  const shown = () => page.evaluate(() => ({
    current: document.querySelector('#datapath p.dp-instruction').textContent,
    rows: Object.fromEntries([...document.querySelectorAll('#datapath [data-memory="MM-PC"] tr[data-mm-address]')]
      .map((row) => [row.getAttribute('data-mm-address'), [row.classList.contains('dp-at-cmar'), row.lastElementChild.textContent]])),
  }));
  // The reset and the fetch of the first instruction: IR holds LDI, PC its
  // second word.
  await typeAtPrompt(['L', 'isa.cm', 'Y', 'L', 'hello.mm', 'Y']);
  await typeAtPrompt(['R', '0', '5']);
  let view = await shown();
  assert.strictEqual(view.current, 'IR 7100: LDI R1,#000C (at 0000)');
  assert.deepStrictEqual(view.rows['0000'], [false, 'LDI R1,#000C']);
  assert.deepStrictEqual(view.rows['0001'], [true, '\u2191 second word']);
  assert.deepStrictEqual(view.rows['0002'], [false, 'LD R0,0000(R1)']);
  // The rest of LDI (6 steps) and the next fetch (3).
  await page.fill('#datapath [data-action="n"]', '9');
  await press('step-n');
  view = await shown();
  assert.strictEqual(view.current, 'IR 5400: LD R0,0000(R1) (at 0002)');
  assert.deepStrictEqual(view.rows['0003'], [true, '\u2191 second word']);
  await page.locator('#datapath').screenshot({ path: path.join(screens, 'page-instructions.png') });
  assert.deepStrictEqual(pageErrors, []);
});
