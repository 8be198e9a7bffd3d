// Browser test of the data-path view (web/datapath.js) in headless Chromium.
//
// The pictures it shows are recorded from real console sessions by the
// native torix5-view-record (the hello demo on the ISA microprogram, and an
// endless loop), and the recorded console output must be the native
// program's, byte for byte. The view is then checked against what the D
// command printed at the same points, against the fields of chosen
// microinstructions, and its buttons against the console lines they type.
// Screenshots go to BUILD/datapath-screens/.
//
//   TORIX5_BUILD_DIR=build node --test web/datapath-test/datapath.test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import harness from '../tests/harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const webDir = path.resolve(here, '..');
const sourceDir = path.resolve(webDir, '..');
const buildDir = path.resolve(process.env.TORIX5_BUILD_DIR ?? path.join(sourceDir, 'build'));
// The recorder of the pictures: the build's, or TORIX5_VIEW_RECORDER (the
// test command takes the sanitizer build's, and the release build has no
// need to build one).
const recorder = path.resolve(process.env.TORIX5_VIEW_RECORDER ?? path.join(buildDir, 'torix5-view-record'));
const screens = path.join(buildDir, 'datapath-screens');

const REGISTER_HEADER = 'CMAR MAR  C   PC   IR  ZNCOCT FSR  R0   R1   R2   R3   R4   R5   R6   R7  ';
const BUS_HEADER = 'LBUS RBUS ABUS SBUS IOBUS';

// ---- the recorded sessions --------------------------------------------------

const dumpLines = 'D\nR\nB\n.\n';
function helloSession() {
  let s = 'L\nisa.cm\nY\nL\nhello.mm\nY\n';
  s += 'B\nS\n003\n.\n.\n';           // a break point beside the fetch
  s += 'T\nA\nS\n002\n.\n.\n.\n';     // and a trace point at it
  s += `R\n0\n1\n${dumpLines}`;
  for (let i = 1; i < 60; ++i) s += `R\nCNT\n1\n${dumpLines}`;
  s += 'B\nR\n003\n.\n.\n';           // off again for the long run
  s += `R\nCNT\n1060\n${dumpLines}`;
  for (let i = 0; i < 38; ++i) s += `R\nCNT\n1\n${dumpLines}`;
  return `${s}E\n`;
}
const LOOP_SOURCE = '        L=0 R=#1 PASS S=R1\nloop:   L=R0 R=R1 ADD S=R0 JUMP loop\n';
function loopSession() {
  let s = 'L\nloop.cm\nY\nR\n0\n100\n';
  for (let i = 0; i < 4; ++i) s += 'R\nCNT\n100\n';
  return `${s}E\n`;
}

let workDir;
let hello;   // recorded pictures
let loop;
let server;
let browser;

function record(name, session) {
  fs.writeFileSync(path.join(workDir, `${name}.txt`), session);
  execFileSync(recorder, [`${name}.txt`, `${name}.json`], { cwd: workDir });
  const pictures = JSON.parse(fs.readFileSync(path.join(workDir, `${name}.json`), 'utf8'));
  // The recorded session is a plain console session: the native program
  // gives the same bytes for it.
  const native = execFileSync(path.join(buildDir, 'torix5'), { cwd: workDir, input: session }).toString('latin1');
  const recorded = pictures.map((p) => p.output).join('');
  assert.ok(native.startsWith(recorded), `${name}: recorded output differs from the native program's`);
  return pictures;
}

before(async () => {
  workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-datapath-'));
  fs.copyFileSync(path.join(sourceDir, 'examples/isa/isa.cm'), path.join(workDir, 'isa.cm'));
  fs.copyFileSync(path.join(sourceDir, 'examples/hello/hello.mm'), path.join(workDir, 'hello.mm'));
  fs.writeFileSync(path.join(workDir, 'loop.asm'), LOOP_SOURCE);
  execFileSync(path.join(buildDir, 'torix5-asm'), ['loop.asm', '-o', 'loop.cm'], { cwd: workDir });
  hello = record('hello', helloSession());
  loop = record('loop', loopSession());
  fs.mkdirSync(screens, { recursive: true });

  // web/ and the recordings, from the tests' static server, and chromium
  // (web/tests/harness.js).
  server = await harness.serve(webDir, { '/recorded/': workDir });
  browser = await harness.launch();
});

after(async () => {
  await browser?.close();
  server?.close();
  if (workDir) fs.rmSync(workDir, { recursive: true, force: true });
});

async function openPreview(name) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 1100 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${server.url}datapath-preview.html?snapshots=/recorded/${name}.json`);
  await page.waitForSelector('body[data-ready="1"]');
  return { page, errors };
}

// Every data-reg value the drawing shows.
function drawnValues(page) {
  return page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('#datapath [data-reg]')].map((n) => [n.getAttribute('data-reg'), n.getAttribute('data-value')])));
}

// The register and bus values that the D command listed just before a picture.
function dumpedValues(output) {
  const lines = output.split('\n');
  const r = lines[lines.indexOf(REGISTER_HEADER) + 1];
  const b = lines[lines.indexOf(BUS_HEADER) + 1];
  const v = {
    CMAR: r.slice(0, 3), MAR: r.slice(5, 9), C: r.slice(10, 12), PC: r.slice(13, 17), IR: r.slice(18, 22),
    ZER: r[23], NEG: r[24], CRY: r[25], OVR: r[26], CZ: r[27], T: r[28], FSRdigit: r[31],
  };
  for (let n = 0; n < 8; ++n) v[`R${n}`] = r.slice(34 + 5 * n, 38 + 5 * n);
  ['LBUS', 'RBUS', 'ABUS', 'SBUS', 'IOBUS'].forEach((name, i) => { v[name] = b.slice(5 * i, 5 * i + 4); });
  return v;
}

// The pictures taken right after a D command listed registers and buses.
function dumpPoints(pictures) {
  const points = [];
  for (let i = 1; i < pictures.length; ++i) {
    const recent = pictures.slice(Math.max(0, i - 2), i + 1).map((p) => p.output).join('');
    if (pictures[i].output.startsWith('BUS\n') && recent.includes(REGISTER_HEADER)) points.push({ index: i, output: recent });
  }
  return points;
}

test('every value drawn equals what D listed at the same point of the session', async () => {
  const { page, errors } = await openPreview('hello');
  const points = dumpPoints(hello);
  assert.equal(points.length, 99, 'one D per step or run of the session');
  for (const { index, output } of points) {
    await page.evaluate((i) => window.previewShow(i), index);
    const drawn = await drawnValues(page);
    const dumped = dumpedValues(output);
    for (const [name, value] of Object.entries(dumped)) {
      if (name === 'FSRdigit') assert.equal(drawn.FSR.slice(-1), value, `FSR at picture ${index}`);
      else assert.equal(drawn[name], value, `${name} at picture ${index}`);
    }
  }
  // The session's last step was the halt, with the greeting printed.
  const lastRun = hello.filter((p, i) => i > 0 && hello[i - 1].next === '1').at(-1);
  assert.equal(lastRun.view.last.paths.special, 'HALT');
  assert.equal(fs.readFileSync(path.join(workDir, 'KOBU.LPT'), 'latin1'), 'HELLO FROM THE TORIX-5!\r\n');
  await page.screenshot({ path: path.join(screens, 'hello-last-step.png'), fullPage: true });
  assert.deepEqual(errors, []);
});

// The word's ten fields, read from its hex text independently of the view.
function fieldsOf(word) {
  const bits = BigInt(`0x${word}`);
  const layout = [['LSRC', 0, 3], ['RSRC', 4, 7], ['ALUF', 8, 10], ['SHFT', 11, 13], ['SDST', 14, 17],
    ['MEMC', 18, 19], ['SEQ', 20, 23], ['COND', 24, 26], ['SPEC', 27, 30], ['ADRS', 31, 39]];
  return Object.fromEntries(layout.map(([name, a, b]) => [name, Number((bits >> BigInt(39 - b)) & ((1n << BigInt(b - a + 1)) - 1n))]));
}

const CHOSEN = [
  ['register-to-register-add', (f, p) => f.ALUF === 0 && /^R\d$/.test(p.lbus) && /^R\d$/.test(p.rbus) && /^R\d$/.test(p.sbus)],
  ['memory-read-request', (f, p) => f.MEMC === 0 && p.memory === 'READ'],
  ['memory-read-taken', (f, p) => f.LSRC === 12 && p.readTaken],
  ['branch-taken', (f, p) => [3, 4].includes(f.SEQ) && p.choice === 'target' && p.conditionHeld >= 0],
  ['branch-not-taken', (f, p) => [3, 4].includes(f.SEQ) && p.choice === 'next' && p.conditionHeld >= 0],
  ['io-instruction', (f, p) => f.SPEC === 7 && p.io === 'OUTPUT'],
  ['io-character', (f, p) => f.SPEC === 5 && p.io === 'LDIO'],
];

test('the highlighted paths of chosen microinstructions follow their fields', async () => {
  const { page, errors } = await openPreview('hello');
  // The pictures at ">>" right after a run of one step.
  const afterStep = hello.map((p, i) => ({ p, i })).filter(({ p, i }) => i > 0 && hello[i - 1].next === '1' && p.next === 'D');
  for (const [name, matches] of CHOSEN) {
    const found = afterStep.find(({ p }) => matches(fieldsOf(p.view.last.word), p.view.last.paths));
    assert.ok(found, `the session has a step of the kind ${name}`);
    // The picture before the step, then the one after it, as the page sends them.
    await page.evaluate((i) => { window.previewShow(i - 1); window.previewShow(i); }, found.i);
    const word = found.p.view.last.word;
    const f = fieldsOf(word);
    const paths = found.p.view.last.paths;
    const state = await page.evaluate(() => {
      const root = document.getElementById('datapath');
      const attrs = Object.fromEntries([...root.attributes].filter((a) => a.name.startsWith('data-last-')).map((a) => [a.name.slice(10), a.value]));
      const active = root.getAttribute('data-active-paths').split(' ');
      // Every lit element answers to one of the active paths, every dark one to none.
      const consistent = [...root.querySelectorAll('[data-path]')].every((n) =>
        n.getAttribute('data-path').split(' ').some((id) => active.includes(id)) === (n.getAttribute('data-active') === '1'));
      const codes = Object.fromEntries([...root.querySelectorAll('[data-field]')].map((n) => [n.getAttribute('data-field'), n.getAttribute('data-code')]));
      return { attrs, active, consistent, codes, mir: root.querySelector('[data-reg="MIR"]').getAttribute('data-value') };
    });
    assert.equal(state.mir, word, name);
    assert.ok(state.consistent, `${name}: lit elements and active paths agree`);
    // MIR's cells show its fields.
    for (const [field, code] of Object.entries(f)) {
      assert.equal(parseInt(state.codes[field], 16), code, `${name}: ${field}`);
    }
    // The sources, function, destination, memory, I/O and sequencer lit.
    const lit = (id) => state.active.includes(id);
    const names = { 0: 'ADD', 1: 'SUB', 2: 'AND', 3: 'OR', 4: 'XOR', 7: 'PASS' };
    if (f.ALUF !== 5) assert.equal(state.attrs.alu, names[f.ALUF], `${name}: ALU`);
    const lsrcNames = ['R0', 'R1', 'R2', 'R3', 'R4', 'R5', 'R6', 'R7', null, null, 'PC', 'IOBUS', 'MM', 'IR', 'FSR', '0'];
    if (lsrcNames[f.LSRC]) assert.ok(lit(`lbus:${lsrcNames[f.LSRC]}`), `${name}: LBUS from ${lsrcNames[f.LSRC]}`);
    const lbusSources = state.active.filter((id) => id.startsWith('lbus:'));
    assert.deepEqual(lbusSources, [`lbus:${paths.lbus}`], `${name}: exactly one LBUS source`);
    if (f.RSRC < 8) assert.ok(lit(`rbus:R${f.RSRC}`), `${name}: RBUS from R${f.RSRC}`);
    if (f.RSRC === 10) assert.ok(lit('rbus:ADRS'), `${name}: RBUS from ADRS`);
    if (f.RSRC === 11) assert.ok(lit('rbus:CONST'), `${name}: RBUS from the constant`);
    if (f.SDST < 8) assert.ok(lit(`sbus:R${f.SDST}`), `${name}: SBUS to R${f.SDST}`);
    if (f.SDST === 12) assert.ok(lit('sbus:PC'), `${name}: SBUS to PC`);
    if (f.SDST === 15) assert.ok(!state.active.some((id) => id.startsWith('sbus:')), `${name}: SBUS stored nowhere`);
    assert.equal(lit('mem:READ'), f.MEMC === 0, `${name}: read request`);
    assert.equal(lit('mem:WRITE'), f.MEMC === 1, `${name}: write request`);
    assert.equal(lit('io:OUTPUT'), f.SPEC === 7 && f.RSRC !== 11, `${name}: output instruction`);
    assert.equal(lit('io:LDIO'), f.SPEC === 5 && f.RSRC !== 11, `${name}: IOBUS from LBUS`);
    assert.equal(state.attrs.target, found.p.view.registers.CMAR, `${name}: the sequencer went to CMAR`);
    if (f.SEQ === 3 || f.SEQ === 4) {
      const toTarget = state.attrs.choice === 'target';
      assert.ok(lit(toTarget ? 'seq:target' : 'seq:next'), `${name}: the choice lit`);
      assert.ok(!lit(toTarget ? 'seq:next' : 'seq:target'), `${name}: the other choice dark`);
      // BRT goes to the target when its condition held, BRF when it did not.
      assert.equal(state.attrs.held, String(toTarget === (f.SEQ === 3) ? 1 : 0), `${name}: condition`);
    }
    assert.equal(state.attrs.source, found.p.view.last.source);
    await page.screenshot({ path: path.join(screens, `step-${name}.png`), fullPage: true });
    await page.locator('#datapath').screenshot({ path: path.join(screens, `view-${name}.png`) });
  }
  assert.deepEqual(errors, []);
});

test('values a step changed are marked, the CM view marks points and CMAR', async () => {
  const { page } = await openPreview('hello');
  const afterStep = hello.findIndex((p, i) => i > 0 && hello[i - 1].next === '1' && p.view.registers.PC !== hello[i - 1].view.registers.PC);
  await page.evaluate((i) => { window.previewShow(i - 1); window.previewShow(i); }, afterStep);
  const marked = await page.evaluate(() => [...document.querySelectorAll('#datapath [data-reg][data-changed="1"]')].map((n) => n.getAttribute('data-reg')));
  assert.ok(marked.includes('PC'), `PC changed and is marked (${marked})`);
  const before = hello[afterStep - 1].view;
  const now = hello[afterStep].view;
  for (const name of marked) {
    const value = (v) => ({ ...v.registers, ...v.buses, ...v.flags })[name];
    assert.notEqual(value(before), value(now), `${name} is marked but did not change`);
  }
  // The marks stay through the D dialog that follows the step.
  await page.evaluate((i) => { window.previewShow(i + 1); window.previewShow(i + 2); }, afterStep);
  const still = await page.evaluate(() => [...document.querySelectorAll('#datapath [data-reg][data-changed="1"]')].map((n) => n.getAttribute('data-reg')));
  assert.deepEqual(still, marked);

  const rows = await page.evaluate(() => [...document.querySelectorAll('[data-memory="CM"] tr')].map((r) => ({
    address: r.getAttribute('data-cm-address'), break: r.getAttribute('data-break'), trace: r.getAttribute('data-trace'), cmar: r.classList.contains('dp-at-cmar'),
  })));
  assert.equal(rows.find((r) => r.address === '003').break, '1');
  assert.equal(rows.find((r) => r.address === '002').trace, '1');
  assert.equal(rows.find((r) => r.cmar).address, now.registers.CMAR);
});

test('the buttons type R dialogs; a run shows changing values until Stop', async () => {
  const { page, errors } = await openPreview('loop');
  const typed = () => page.evaluate(() => window.previewTyped.splice(0));
  await page.click('[data-action="step"]');
  assert.deepEqual(await typed(), ['R', 'CNT', '1']);
  await page.fill('[data-action="n"]', '25');
  await page.click('[data-action="step-n"]');
  assert.deepEqual(await typed(), ['R', 'CNT', '25']);
  await page.click('[data-action="run"]');
  assert.deepEqual(await typed(), ['R', 'CNT', '-12345']);
  // The pictures of the run, as the page sends them while it goes.
  const atPrompt = loop.map((p, i) => ({ p, i })).filter(({ p }) => p.output.endsWith('STEPS EXAUSTED\n>>'));
  const seen = [];
  for (const { i } of atPrompt) {
    await page.evaluate((k) => window.previewShow(k), i);
    seen.push(await page.getAttribute('[data-reg="R0"]', 'data-value'));
    assert.equal(await page.getAttribute('[data-reg="R0"]', 'data-changed'), '1');
  }
  // R0 counts the loop's steps: all but the first of each 100.
  assert.deepEqual(seen, ['0063', '00C7', '012B', '018F', '01F3']);
  await page.click('[data-action="stop"]');
  assert.deepEqual(await typed(), ['<stop>']);
  assert.equal(await page.getAttribute('#datapath', 'data-last-sequence'), 'JUMP');
  await page.screenshot({ path: path.join(screens, 'loop-run.png'), fullPage: true });
  assert.deepEqual(errors, []);
});
