// The page's Checks button, in headless chromium: the folder's .check files
// run in the checks' worker give the text the native build/torix5-check
// prints for the same files, and a failure's Replay types its session at the
// console, whose D dump shows the value the failure reported; an exercise
// link's check files are the new workspace's, and Checks runs them. One page
// load for all of it.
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
const hello = path.join(root, 'examples', 'hello');
const nativeCheck = path.join(root, 'build', 'torix5-check');
const nativeConsole = path.join(root, 'build', 'torix5');
const nativeShare = path.join(root, 'build', 'torix5-share');
const axePath = require.resolve('axe-core/axe.min.js');

// Beside hello in the page's starting folder: the demo's own check file
// (it loads ../isa/isa.asm, which the page leads to the folder's isa.asm)
// with its printer file, and a check file that fails in each way a check
// can: a wrong value, a source that does not assemble, a missing file, a
// run that never ends.
const wrongCheck = `# Failures of every kind, beside the hello demo.
load isa.asm
load hello.mm

check R1 at the end of the greeting
  points 2
  run 000 limit 5000
  expect end halt
  expect R0=0000 R1=0026 PC=000C

check a microprogram that does not assemble
  load broken.asm
  run 000 limit 10
  expect end halt

check a load file that is missing
  load nosuch.mm
  run 000 limit 10
  expect end halt

check a run that never ends
  budget 20000
  mm 000 D000 0000
  run 000
  expect end halt
`;
const added = [
  ['hello.check', fs.readFileSync(path.join(hello, 'hello.check'))],
  ['expected.lpt', fs.readFileSync(path.join(hello, 'expected.lpt'))],
  ['wrong.check', Buffer.from(wrongCheck)],
  ['broken.asm', Buffer.from('this is no microinstruction\n')],
];

let opened;
let server;
let page;
let pageErrors = [];
let scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-checks-page-'));
  opened = await harness.openAtPrompt(site, { viewport: { width: 1366, height: 768 } });
  ({ server, page, pageErrors } = opened);
});

after(async () => {
  if (opened) await opened.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// The native checker on the page's folder (its starting files and the ones
// added) in work/, with isa/isa.asm beside it as the page has it.
// `files` ([name, bytes][]) in place of those, for another workspace.
function nativeRun(checks, files = null) {
  const work = path.join(scratch, 'work');
  fs.rmSync(scratch, { recursive: true, force: true });
  fs.mkdirSync(path.join(scratch, 'isa'), { recursive: true });
  fs.mkdirSync(work, { recursive: true });
  if (!files) {
    for (const name of JSON.parse(fs.readFileSync(path.join(site, 'examples', 'files.json'), 'utf8'))) {
      fs.copyFileSync(path.join(site, 'examples', name), path.join(work, name));
    }
  }
  for (const [name, bytes] of files || added) fs.writeFileSync(path.join(work, name), bytes);
  fs.copyFileSync(path.join(work, 'isa.asm'), path.join(scratch, 'isa', 'isa.asm'));
  const run = spawnSync(nativeCheck, checks, { cwd: work });
  return { status: run.status, out: run.stdout.toString('latin1'), err: run.stderr.toString('latin1'), work };
}

// The Checks panel's text: the results' lines as listed, and the checker's
// messages.
const listed = () => page.evaluate(() => ({
  out: [...document.querySelectorAll('#checks-results pre')].map((pre) => pre.textContent).join(''),
  err: document.getElementById('checks-errors').hidden ? '' : document.getElementById('checks-errors').textContent,
  state: document.getElementById('checks-state').textContent,
}));

// Presses Checks from the keyboard and waits for the results.
async function pressChecks() {
  await page.focus('#upload-button');
  for (let i = 0; i < 6 && !(await page.evaluate(() => document.activeElement.id === 'checks')); ++i) {
    await page.keyboard.press('Tab');
  }
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'checks', 'Tab reaches Checks from Upload');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('checks').textContent === 'Checks'
    && !/^Running/.test(document.getElementById('checks-state').textContent), null, { timeout: 30000 });
}

test('Checks lists what the native checker prints; Replay shows the failure in the D dump', async () => {
  await pressChecks();
  assert.strictEqual((await listed()).state, 'The folder has no .check files.');

  await page.setInputFiles('#upload', added.map(([name, buffer]) => ({ name, mimeType: 'text/plain', buffer })));
  await page.waitForFunction((n) => n.every((name) => window.torix5.file(name)), added.map(([name]) => name));
  const names = await page.evaluate(() => window.torix5.files());

  await pressChecks();
  const shown = await listed();
  const native = nativeRun(['hello.check', 'wrong.check']);
  assert.deepStrictEqual(fs.readdirSync(native.work).filter((n) => n !== 'check-replays').sort(), names,
    'the native checker has the page\'s folder');
  assert.strictEqual(native.status, 1);
  assert.match(native.out, /^PASS {2}hello\.check:6: /m, 'the demo\'s check passes natively');
  assert.strictEqual(shown.out, native.out);
  assert.strictEqual(shown.err, native.err);
  assert.strictEqual(shown.state, 'Some checks failed.');
  for (const reason of [/R1: expected 0026, got 0025/, /broken\.asm does not assemble/, /nosuch\.mm: No such file/,
    /did not end within 20000 steps/]) assert.match(shown.out, reason);
  // A Replay for each failure the checker wrote a replay of, and only there.
  const replays = await page.evaluate(() => [...document.querySelectorAll('#checks-results li')]
    .map((item) => Boolean(item.querySelector('button.replay'))));
  const blocks = native.out.split(/\n(?=\S)/);
  assert.deepStrictEqual(replays, blocks.map((block) => block.includes('\n      replay: ')));
  // The page's folder has no replay files: they stay with the checker.
  assert.deepStrictEqual((await page.evaluate(() => window.torix5.files())).filter((n) => /replay|session/.test(n)), []);

  // The replay piped into the native console, and its dump line of the registers.
  const replayDir = path.join(native.work, 'check-replays', 'wrong', '01-r1-at-the-end-of-the-greeting');
  const session = fs.readFileSync(path.join(replayDir, 'session.txt'));
  const replayed = spawnSync(nativeConsole, [], { cwd: replayDir, input: session }).stdout.toString('latin1');
  const dump = replayed.split('\n').find((line) => /^002 {2}/.test(line)).trimEnd();
  assert.match(dump, / 0000 0025 /, 'natively the dump shows R1 = 0025');

  // Replay waits for ">>": not offered while the console asks for a file name.
  const replay = '#checks-results li:nth-child(2) button.replay';
  await page.evaluate(() => window.torix5.typeLine('L'));
  await page.waitForFunction((sel) => document.querySelector(sel).disabled, replay);
  await page.evaluate(() => window.torix5.typeLine('hello.mm'));
  await page.waitForFunction(() => /OK \?\(Y\/N\): $/.test(window.torix5.screen().trimEnd() + ' '));
  await page.evaluate(() => window.torix5.typeLine('N'));
  await page.waitForFunction((sel) => !document.querySelector(sel).disabled, replay);

  await page.focus(replay);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /TORIX-5 TERMINATED/.test(window.torix5.screen()), null, { timeout: 30000 });
  const screen = await page.evaluate(() => window.torix5.screen());
  const typed = screen.slice(screen.lastIndexOf('[Replay of check-replays/wrong/01-r1-at-the-end-of-the-greeting/session.txt'));
  assert.ok(typed.includes(dump), `the page's replay shows the dump line ${dump}:\n${typed}`);
  assert.match(typed, /CPU HALT !\n 1158 STEPS USED/);
  assert.deepStrictEqual(pageErrors, []);

  // The next session is on the folder again: fib.mm is there, not in the replay's folder.
  await page.evaluate(() => window.torix5.typeLine(''));
  await page.waitForFunction(() => window.torix5.atPrompt(), null, { timeout: 30000 });
  for (const line of ['L', 'fib.mm', 'Y']) await page.evaluate((l) => window.torix5.typeLine(l), line);
  await page.waitForFunction(() => {
    const text = window.torix5.screen();
    return /LOAD FILE=fib\.mm[^]*LOADED TO MM/.test(text.slice(text.lastIndexOf('Press Enter for a new one.')));
  });
});

test('the Checks panel: labelled, no accessibility fault in any theme, readable at a phone\'s width', async () => {
  for (const theme of ['light', 'dark', 'contrast']) {
    await page.selectOption('#theme', theme);
    await page.addScriptTag({ path: axePath });
    const faults = await page.evaluate(async () => (await window.axe.run(
      { include: [['#checks-panel'], ['#files-panel']] }, { resultTypes: ['violations'] })).violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepStrictEqual(faults, [], `${theme} theme`);
  }
  await page.selectOption('#theme', 'light');
  // Each Replay is named by the lines of its check.
  const names = await page.evaluate(() => [...document.querySelectorAll('#checks-results button.replay')]
    .map((b) => document.getElementById(b.getAttribute('aria-describedby')).textContent.split('\n')[0]));
  assert.deepStrictEqual(names, ['FAIL  wrong.check:5: R1 at the end of the greeting',
    'FAIL  wrong.check:21: a run that never ends']);

  await page.setViewportSize({ width: 390, height: 844 });
  await page.locator('#checks-panel').scrollIntoViewIfNeeded();
  const fit = await page.evaluate(() => {
    const panel = document.getElementById('checks-panel');
    const box = panel.getBoundingClientRect();
    const wide = [...panel.querySelectorAll('pre, button, p')].filter((e) => e.scrollWidth > e.clientWidth + 1
      || e.getBoundingClientRect().right > box.right + 1).map((e) => e.id || e.tagName);
    return { right: box.right, page: document.documentElement.clientWidth, wide };
  });
  assert.ok(fit.right <= fit.page, `the panel stays within the screen: ${JSON.stringify(fit)}`);
  assert.deepStrictEqual(fit.wide, [], 'no line of the results is cut off');
  if (process.env.TORIX5_SCREENS) {
    await page.locator('#checks-panel').screenshot({ path: path.join(process.env.TORIX5_SCREENS, 'checks-phone.png') });
  }
  await page.setViewportSize({ width: 1366, height: 768 });
});

test('a check file the checker cannot use: its file:line messages as natively, and no check runs; Stop checks ends a long run', async () => {
  const faulty = Buffer.from('load isa.asm\ncheck nothing expected\n  run 000 limit 10\nexpect R9=0000\n');
  await page.setInputFiles('#upload', { name: 'faulty.check', mimeType: 'text/plain', buffer: faulty });
  await page.waitForFunction(() => window.torix5.file('faulty.check'));
  added.push(['faulty.check', faulty]);
  await pressChecks();
  const shown = await listed();
  const native = nativeRun(['faulty.check', 'hello.check', 'wrong.check']);
  assert.strictEqual(native.status, 2);
  assert.match(native.err, /^faulty\.check:\d+: /m);
  assert.strictEqual(shown.err, native.err);
  assert.strictEqual(shown.out, native.out);
  assert.strictEqual(shown.state, 'A check file cannot be used.');
  assert.strictEqual(await page.evaluate(() => document.querySelectorAll('#checks-results button.replay').length), 0);

  // A run with a budget of ten thousand million steps: Stop checks ends it.
  const endless = Buffer.from('check a long endless run\n  budget 10000000000\n  mm 000 D000\n  load isa.asm\n  run 000\n  expect end halt\n');
  page.once('dialog', (dialog) => dialog.accept());   // yes, replace faulty.check
  await page.setInputFiles('#upload', { name: 'faulty.check', mimeType: 'text/plain', buffer: endless });
  await page.waitForFunction(() => window.torix5.file('faulty.check').length > 80);
  await page.click('#checks');
  await page.waitForFunction(() => document.getElementById('checks').textContent === 'Stop checks');
  await page.waitForTimeout(300);
  assert.match((await listed()).state, /^Running faulty\.check, hello\.check, wrong\.check/);
  await page.click('#checks');
  assert.strictEqual((await listed()).state, 'The checks were stopped.');
  assert.strictEqual(await page.textContent('#checks'), 'Checks');
  assert.ok(await page.evaluate(() => window.torix5.atPrompt()), 'the console was never held up');
});

test('an exercise link shows its task, and Checks runs the check files it brought', async () => {
  const exercise = [
    ['EXERCISE.md', Buffer.from('# Exercise: the greeting\n\nMake `hello.mm` print its greeting; **Checks** tells.\n')],
    ['isa.asm', fs.readFileSync(path.join(root, 'examples', 'isa', 'isa.asm'))],
    ['hello.mm', fs.readFileSync(path.join(hello, 'hello.mm'))],
    ['hello.check', fs.readFileSync(path.join(hello, 'hello.check'))],
    ['expected.lpt', fs.readFileSync(path.join(hello, 'expected.lpt'))],
  ];
  const dir = path.join(os.tmpdir(), `torix5-exercise-${process.pid}`);
  fs.mkdirSync(dir, { recursive: true });
  for (const [name, bytes] of exercise) fs.writeFileSync(path.join(dir, name), bytes);
  const made = spawnSync(nativeShare, ['make', '--base', server.url, '--title', 'The greeting',
    ...exercise.map(([name]) => path.join(dir, name))]);
  fs.rmSync(dir, { recursive: true, force: true });
  assert.strictEqual(made.status, 0, made.stderr.toString());

  await page.evaluate((address) => { location.href = address; }, made.stdout.toString().trim());
  await page.waitForSelector('#link-dialog[open]');
  await page.click('#link-open');
  await page.waitForSelector('#exercise-panel:not([hidden])');
  await page.waitForFunction(() => window.torix5.atPrompt() && !window.torix5.files().includes('wrong.check'));
  assert.deepStrictEqual(await page.evaluate(() => window.torix5.files()), exercise.map(([name]) => name).sort());
  assert.ok(await page.isHidden('#checks-panel'), 'the other folder\'s results are gone');

  await pressChecks();
  const shown = await listed();
  const native = nativeRun(['hello.check'], exercise);
  assert.strictEqual(native.status, 0);
  assert.strictEqual(shown.out, native.out);
  assert.match(shown.out, /^PASS {2}hello\.check:6: prints its greeting and halts\n1 check: 1 passed, 0 failed; 1 of 1 points\n$/);
  assert.strictEqual(shown.state, 'Every check passed.');
  assert.deepStrictEqual(pageErrors, []);
});
