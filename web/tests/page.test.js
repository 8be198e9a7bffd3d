// End-to-end tests of the web edition's page in a real browser: Debian's
// chromium, headless, driven by playwright-core, against the built page
// (build-web/) served from 127.0.0.1 by the tests' static server (harness.js).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const site = path.join(root, 'build-web');

// CM 000 and 001 do nothing, 002 jumps back to 000: a run that never ends.
const endlessLoop = 'CM\r\n000  FFFFFFFE00\r\n001  FFFFFFFE00\r\n002  FFFFF01E00\r\n';

let server;
let browser;
let context;
let page;
let base;
let downloads;
let pageErrors = [];

before(async () => {
  server = await harness.serve(site);
  base = server.url;
  browser = await harness.launch({ acceptDownloads: true });
  ({ context, downloads, pageErrors } = browser);
  page = await browser.firstPage();
  await page.goto(base);
  await waitForScreen('>>');
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const screen = () => page.evaluate(() => window.torix5.screen());
const count = (text, part) => text.split(part).length - 1;

async function waitForScreen(part, times = 1, timeout = 60000) {
  try {
    await page.waitForFunction(([p, n]) => window.torix5 && window.torix5.screen().split(p).length - 1 >= n, [part, times], { timeout });
  } catch (error) {
    const text = await page.evaluate(() => window.torix5 ? window.torix5.screen() : '(no terminal)').catch(() => '(page gone)');
    throw new Error(`"${part}" (${times} times) not on the screen; its end:\n${text.trimEnd().slice(-1500)}`);
  }
}
async function waitForPrompt() {
  await page.waitForFunction(() => document.getElementById('state').textContent === 'waiting for a line');
}

// Types lines on the keyboard into the terminal, as the operator does.
async function typeLines(lines, { waitEach = true } = {}) {
  await page.focus('#terminal .xterm-helper-textarea');
  for (const line of lines) {
    const waits = await page.evaluate(() => window.torix5.waits());
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
    // Line by line, as an operator answers each prompt: the program has
    // taken the line when it waits for the next one.
    if (waitEach) await page.waitForFunction((n) => window.torix5.waits() > n, waits, { timeout: 60000 });
  }
}

async function dropFile(name, content) {
  await page.evaluate(([n, text]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], n));
    const zone = document.getElementById('files-panel');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, content]);
  await page.waitForSelector(`#files li[data-name="${name}"]`);
}

test('the hello demo typed at the terminal: CPU HALT on the screen, the greeting on the printer', async () => {
  const session = fs.readFileSync(path.join(root, 'examples', 'hello', 'session.txt'), 'latin1').split('\n');
  if (session[session.length - 1] === '') session.pop();
  const halts = count(await screen(), ' CPU HALT !');
  await typeLines(session.filter((line) => line !== 'E'), { waitEach: false });   // typed ahead; the session goes on
  await waitForScreen(' CPU HALT !', halts + 1);
  // The session ends with D's register line and "." back to ">>". Lines typed
  // ahead are echoed where the cursor stands when they are typed, so where
  // the "." shows depends on how far the program had got; the end of the
  // screen does not.
  const dumpedRegisters = '002  000B 00 000C F000 000010  8  0000 0025 0000 0000 0025 0025 ED01 0400 ';
  try {
    await page.waitForFunction((line) => {
      const text = window.torix5.screen().trimEnd();
      const at = text.lastIndexOf(line);
      return at >= 0 && text.indexOf('  D?', at) > at && text.endsWith('>>');
    }, dumpedRegisters, { timeout: 60000 });
  } catch (error) {
    throw new Error(`the session did not end at ">>" after D's register line; the screen's end:\n${(await screen()).trimEnd().slice(-1500)}`);
  }
  const text = await screen();
  assert.match(text, /1158 STEPS USED/);
  assert.match(text, /002  000B 00 000C F000 000010  8  0000 0025 0000 0000 0025 0025 ED01 0400/);
  await page.waitForFunction(() => document.getElementById('printer').textContent.includes('HELLO FROM THE TORIX-5!'));
  const printed = await page.textContent('#printer');
  const expected = fs.readFileSync(path.join(root, 'examples', 'hello', 'expected.lpt'), 'latin1').replace(/\r\n/g, '\n');
  assert.strictEqual(printed, expected);
  assert.deepStrictEqual(pageErrors, []);
});

test('the menu shows the bytes A5 as half-width middle dots', async () => {
  await waitForPrompt();
  await typeLines(['M']);
  await waitForScreen('R0,\uFF65\uFF65\uFF65');
  assert.doesNotMatch(await screen(), /\uFFFD/);
});

test('a load file dropped on the folder loads with L; a binary drop gets the console\'s own error', async () => {
  await waitForPrompt();
  await dropFile('loop.cm', endlessLoop);
  const loads = count(await screen(), 'LOADED TO CM');
  await typeLines(['L', 'loop.cm', 'Y']);
  await waitForScreen('LOAD FILE=loop.cm');
  await waitForScreen('LOADED TO CM', loads + 1);
  const binary = Array.from({ length: 3000 }, (_, i) => String.fromCharCode((i * 37) & 0xFF)).join('');
  await dropFile('junk.bin', binary);
  const errors = count(await screen(), 'ERROR  5 INVALID LOAD FILE FOMAT !');
  await typeLines(['L', 'junk.bin', 'Y']);
  await waitForScreen('LOAD FILE=junk.bin');
  await waitForScreen('ERROR  5 INVALID LOAD FILE FOMAT !', errors + 1);
});

// The register line of D R (typed at the terminal).
async function registerLine() {
  const dumps = count(await screen(), '  D?.');
  await typeLines(['D', 'R', '.']);
  await waitForScreen('  D?.', dumps + 1);
  const lines = (await screen()).split('\n');
  const header = lines.lastIndexOf(lines.filter((line) => line.startsWith('CMAR MAR  C')).pop());
  return lines[header + 1];
}

// Sets R0, starts the endless loop, waits while it runs, stops it with
// `stop`, and checks the closing lines, the time the stop took, R0 and
// the prompt.
async function stopEndlessRun(stop, label) {
  await waitForPrompt();
  await typeLines(['C', 'R0', 'ABCD', '.']);
  const before = await registerLine();
  const halts = count(await screen(), ' CPU HALT !');
  await typeLines(['R', '0']);
  await typeLines(['-12345'], { waitEach: false });
  await waitForScreen("MAX STEP is'nt used.", 1);
  // While the machine runs the page stays responsive: timers fire on time.
  const worstDelay = await page.evaluate(() => new Promise((resolve) => {
    let last = performance.now();
    let worst = 0;
    const started = last;
    const tick = () => {
      const now = performance.now();
      worst = Math.max(worst, now - last);
      last = now;
      if (now - started < 1000) setTimeout(tick, 10); else resolve(worst);
    };
    setTimeout(tick, 10);
  }));
  const haltsWhileRunning = count(await screen(), ' CPU HALT !');
  // Stopped before anything is asserted, so that a failure here leaves no run
  // going under the tests that follow.
  const started = Date.now();
  const measured = await stop(halts);
  await waitForScreen(' CPU HALT !', halts + 1, 5000);
  assert.ok(worstDelay < 250, `${label}: a 10 ms timer was late by ${worstDelay} ms while running`);
  assert.strictEqual(haltsWhileRunning, halts, `${label}: the run was still going`);
  const took = measured !== undefined ? measured : Date.now() - started;
  const text = await screen();
  assert.match(text.slice(-300), / CPU HALT !\n +\d+ STEPS USED\n>>/);
  // CMAR stands in the loop (000-002); every other register is as before the
  // run (the flags are left out: each step sets CZ from C).
  const registers = await registerLine();
  assert.match(registers, /^00[0-2]  /, `${label}: CMAR after the stop`);
  const withoutCmarAndFlags = (line) => line.trim().split(/ +/).filter((_, i) => i !== 0 && i !== 5).join(' ');
  assert.strictEqual(withoutCmarAndFlags(registers), withoutCmarAndFlags(before), `${label}: registers after the stop`);
  assert.strictEqual(before.trim().split(/ +/)[7], 'ABCD', `${label}: R0 as changed`);
  return took;
}

test('Stop ends an endless run after its step; the prompt and registers are intact', async () => {
  // Measured in the page: from the click to the closing line on the screen.
  const clickStop = (halts) => page.evaluate((n) => new Promise((resolve) => {
    const started = performance.now();
    document.getElementById('stop').click();
    const poll = () => {
      if (window.torix5.screen().split(' CPU HALT !').length - 1 > n) resolve(performance.now() - started);
      else setTimeout(poll, 1);
    };
    poll();
  }), halts);
  const took = await stopEndlessRun(clickStop, 'Stop button');
  console.log(`# Stop button: the run's closing lines showed ${took.toFixed(1)} ms after the click`);
  assert.ok(took < 2000, `Stop took ${took} ms`);
});

test('Ctrl-C ends an endless run the same way', async () => {
  const took = await stopEndlessRun(async () => { await page.focus('#terminal .xterm-helper-textarea'); await page.keyboard.press('Control+C'); }, 'Ctrl-C');
  console.log(`# Ctrl-C: the run's closing lines showed ${took} ms after the key`);
  assert.ok(took < 2000, `Ctrl-C took ${took} ms`);
});

// CM 001 adds 1 to R0 and jumps to itself: after n steps from 001, R0 holds
// n modulo 10000 hex.
const countingLoop = 'CM\r\n001  0A1C301E01\r\n';

test('Stop ends a run at whatever step it has reached: the count shown is the count R0 kept', async () => {
  await waitForPrompt();
  await dropFile('count.cm', countingLoop);
  await typeLines(['L', 'count.cm', 'Y', 'C', 'R0', '0', '.']);
  const halts = count(await screen(), ' CPU HALT !');
  await typeLines(['R', '1']);
  await typeLines(['-12345'], { waitEach: false });
  await waitForScreen("MAX STEP is'nt used.", 1);
  await page.waitForTimeout(700);
  await page.click('#stop');
  await waitForScreen(' CPU HALT !', halts + 1, 5000);
  // The last counter shown (over the line's "STEPS"), then the closing
  // lines with the same count.
  const closing = (await screen()).trimEnd().match(/ +(\d+)\((\d+)\)[^\n]*\n CPU HALT !\n +(\d+) STEPS USED\n>>$/);
  assert.ok(closing, `the run's closing lines: ${(await screen()).slice(-200)}`);
  const [stepCount, wraps, used] = closing.slice(1).map(Number);
  assert.strictEqual(used, stepCount, 'STEPS USED gives the counter shown last');
  // The run stops where the host got in, not where the counter wraps (a
  // count of 0 would come one time in 32768 by chance).
  assert.notStrictEqual(stepCount, 0, 'the run stopped at a wrap of the step counter');
  const registers = await registerLine();
  const r0 = parseInt(registers.trim().split(/ +/)[7], 16);
  assert.strictEqual(r0, (wraps * 0x8000 + stepCount) % 0x10000, `R0 after ${wraps} wraps and ${stepCount} steps: ${registers}`);
  // The endless loop back in CM 001 for the tests that follow.
  await typeLines(['L', 'loop.cm', 'Y']);
});

test('a saved image appears in the folder and downloads byte for byte; the folder survives a reload', async () => {
  await waitForPrompt();
  await typeLines(['S', 'C', 'loopsave.cm', '0', '2', 'Y', '.']);
  await page.waitForSelector('#files li[data-name="loopsave.cm"]');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.click('#files li[data-name="loopsave.cm"] button.name'),
  ]);
  const file = path.join(downloads, 'loopsave.cm');
  await download.saveAs(file);
  const saved = fs.readFileSync(file);
  // What the native program's Save writes for these three words.
  assert.strictEqual(saved.toString('latin1'), 'CM\r\n000  FFFFFFFE00\r\n001  FFFFFFFE00\r\n002  FFFFF01E00\r\n');

  await page.reload();
  await waitForScreen('>>');
  const files = await page.evaluate(() => window.torix5.files());
  for (const name of ['loopsave.cm', 'loop.cm', 'junk.bin', 'isa.cm', 'hello.mm', 'KOBU.LPT']) assert.ok(files.includes(name), `${name} kept: ${files}`);
  // The kept file is the one the program wrote.
  const kept = await page.evaluate(() => Array.from(window.torix5.file('loopsave.cm')));
  assert.ok(Buffer.from(kept).equals(saved));
  // And the program sees it after the reload.
  await typeLines(['L', 'loopsave.cm', 'Y']);
  await waitForScreen('LOADED TO CM');
});

test('deleting a file and restoring the starting files; Restore asks before it overwrites a changed one', async () => {
  const original = await page.evaluate(() => Array.from(window.torix5.file('fib.mm')));
  await page.click('#files li[data-name="hello.mm"] button.delete');
  await page.waitForSelector('#files li[data-name="hello.mm"]', { state: 'detached' });
  await dropFile('fib.mm', 'MM\r\n0000  0000\r\n');
  await page.waitForFunction(() => window.torix5.file('fib.mm').length === 16);
  const asked = [];
  const answer = (accept) => (dialog) => { asked.push(dialog.message()); (accept ? dialog.accept() : dialog.dismiss()); };
  // Cancel: the missing file comes back, the changed one stays.
  page.once('dialog', answer(false));
  await page.click('#restore');
  await page.waitForSelector('#files li[data-name="hello.mm"]');
  assert.strictEqual(asked.length, 1);
  assert.match(asked[0], /^fib\.mm changed since the folder started\. Overwrite/);
  assert.strictEqual((await page.evaluate(() => window.torix5.file('fib.mm'))).length, 16, 'the changed file kept');
  // OK: overwritten with the starting bytes.
  page.once('dialog', answer(true));
  await page.click('#restore');
  await page.waitForFunction((n) => window.torix5.file('fib.mm').length === n, original.length);
  assert.deepStrictEqual(await page.evaluate(() => Array.from(window.torix5.file('fib.mm'))), original);
  // Nothing changed: no question.
  await page.click('#restore');
  assert.strictEqual(asked.length, 2);
  const files = await page.evaluate(() => window.torix5.files());
  assert.ok(files.includes('loopsave.cm'), 'the operator\'s files stay');
});

test('a file chosen with the Upload button loads with L', async () => {
  await waitForPrompt();
  await page.setInputFiles('#upload', { name: 'button.cm', mimeType: 'application/octet-stream', buffer: Buffer.from(endlessLoop) });
  await page.waitForSelector('#files li[data-name="button.cm"]');
  const loads = count(await screen(), 'LOADED TO CM');
  await typeLines(['L', 'button.cm', 'Y']);
  await waitForScreen('LOADED TO CM', loads + 1);
});

test('Ctrl-D at an empty line ends the input; Enter starts a new session on the same folder', async () => {
  await waitForPrompt();
  const banners = count(await screen(), 'TORIX-5 SIMULATOR');
  await page.focus('#terminal .xterm-helper-textarea');
  await page.keyboard.type('X');
  await page.keyboard.press('Control+D');            // not at an empty line: nothing
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Control+D');
  await waitForScreen('>>END\n   TORIX-5 TERMINATED ');
  await waitForScreen('The session has ended');
  await page.keyboard.press('Enter');
  await waitForScreen('TORIX-5 SIMULATOR', banners + 1);
  await typeLines(['L', 'button.cm', 'Y']);
  await waitForScreen('LOAD FILE=button.cm', 2);
});

// A page of its own whose browser storage misbehaves as scripted by `init`.
async function pageWithStorage(init) {
  const other = await context.newPage();
  await other.addInitScript(init);
  await other.goto(base);
  await other.waitForFunction(() => window.torix5 && window.torix5.waits() > 0, null, { timeout: 60000 });
  return other;
}

test('a browser storage that is refused or full is reported, and the page works on', async () => {
  const refused = await pageWithStorage(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused by the test', 'SecurityError'); };
  });
  assert.match(await refused.textContent('#notice'), /refused its storage/);
  assert.ok((await refused.evaluate(() => window.torix5.files())).includes('isa.cm'), 'the starting files are there');
  await refused.evaluate(() => window.torix5.typeLine('M'));
  await refused.waitForFunction(() => window.torix5.screen().includes('COMMAND MENU'));
  await refused.close();

  const full = await pageWithStorage(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) {
      // A workspace's file is kept under [workspace, name].
      if (Array.isArray(key) && key[1] === 'big.mm') throw new DOMException('full in the test', 'QuotaExceededError');
      return put.call(this, value, key);
    };
  });
  await full.setInputFiles('#upload', { name: 'big.mm', mimeType: 'application/octet-stream', buffer: Buffer.from('MM\r\n') });
  await full.waitForSelector('#notice:not([hidden])');
  assert.match(await full.textContent('#notice'), /storage is full: big\.mm was not kept/);
  assert.ok((await full.evaluate(() => window.torix5.files())).includes('big.mm'), 'the file is in the folder all the same');
  await full.close();
});

test('a trace run listing every step of an endless loop keeps the page responsive and stops', async () => {
  await waitForPrompt();
  await typeLines(['L', 'button.cm', 'Y', 'T', 'G', '0']);
  // The listing soon pushes the opening lines out of the terminal's
  // scrollback: the program's waits for a line tell where the run stands.
  const waits = await page.evaluate(() => window.torix5.waits());
  await typeLines(['-12345'], { waitEach: false });
  const worstDelay = await page.evaluate(() => new Promise((resolve) => {
    let last = performance.now();
    let worst = 0;
    const started = last;
    const tick = () => {
      const now = performance.now();
      worst = Math.max(worst, now - last);
      last = now;
      if (now - started < 1500) setTimeout(tick, 10); else resolve(worst);
    };
    setTimeout(tick, 10);
  }));
  console.log(`# trace run listing every step: a 10 ms timer was at most ${worstDelay.toFixed(0)} ms late`);
  const waitsWhileRunning = await page.evaluate(() => window.torix5.waits());
  await page.click('#stop');
  await page.waitForFunction((n) => window.torix5.waits() > n, waits, { timeout: 10000 });
  assert.ok(worstDelay < 1000, `a 10 ms timer was late by ${worstDelay} ms while the listing ran`);
  assert.strictEqual(waitsWhileRunning, waits, 'the trace run was still going');
  // The terminal shows the closing lines once it has taken in what came before.
  await page.waitForFunction(() => / CPU HALT !\n +\d+ STEPS USED\n  T\?$/.test(window.torix5.screen().trimEnd()), null, { timeout: 60000 });
  await typeLines(['.', 'M']);
  await waitForScreen('COMMAND MENU', 1);
});
