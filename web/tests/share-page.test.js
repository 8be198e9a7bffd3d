// Share links and workspaces in the page, in headless chromium (harness.js):
// a link made in one browser context opens in a fresh one, in a new workspace, with
// the same bytes and its lines typed after the yes; links of torix5-share
// open in the page and the page's links unpack with torix5-share; an
// exercise's EXERCISE.md is shown with nothing of its HTML passing through;
// every kind of bad link gives torix5-share's message and changes nothing;
// the folder of the page's first version becomes a workspace.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const crafting = require('./share-crafting.js');
const { spawnSync } = require('node:child_process');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const site = path.join(root, 'build-web');
const native = path.join(root, 'build', 'torix5-share');

let server;
let base;
let browser;                   // one chromium; each first visit is a new context of it

before(async () => {
  server = await harness.serve(site);
  base = server.url;
  browser = await harness.launchBrowser();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The page at `address` on a first visit: a new context of the browser, so
// with storage of its own, empty (the offline worker left out: no test here
// needs it, and it would fetch the whole site again for each context);
// `prepare(page)` runs on a page of the site before the page is opened.
async function freshPage(address = base, { prepare, viewport } = {}) {
  const context = await browser.newContext({ serviceWorkers: 'block', ...(viewport ? { viewport } : {}) });
  const page = await context.newPage();
  page.on('dialog', (dialog) => dialog.accept(page.promptAnswer));
  if (prepare) {
    await page.goto(base + 'examples/files.json');
    await prepare(page);
  }
  await page.goto(address);
  return page;
}
const done = (page) => page.context().close();

async function waitForScreen(page, part, times = 1) {
  try {
    await page.waitForFunction(([p, n]) => window.torix5 && window.torix5.screen().split(p).length - 1 >= n,
      [part, times], { timeout: 60000 });
  } catch (error) {
    const text = await page.evaluate(() => window.torix5 ? window.torix5.screen() : '(no terminal)');
    throw new Error(`"${part}" (${times} times) not on the screen; its end:\n${text.trimEnd().slice(-1500)}`);
  }
}
const atPrompt = (page) => page.waitForFunction(() => window.torix5 && window.torix5.atPrompt(), null, { timeout: 60000 });

// Types lines at the console, each once the program asks for it.
async function typeLines(page, lines) {
  for (const line of lines) {
    const waits = await page.evaluate(() => window.torix5.waits());
    await page.evaluate((text) => window.torix5.typeLine(text), line);
    await page.waitForFunction((n) => window.torix5.waits() > n, waits, { timeout: 60000 });
  }
}

// The current workspace's files, name -> bytes (Buffers; they cross from the
// page as base64, which is short).
async function filesOf(page) {
  const files = await page.evaluate(() => Object.fromEntries(window.torix5.files().map((name) => {
    const bytes = window.torix5.file(name);
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
    return [name, btoa(text)];
  })));
  return Object.fromEntries(Object.entries(files).map(([name, data]) => [name, Buffer.from(data, 'base64')]));
}
const workspaces = (page) => page.evaluate(() => window.torix5.workspaces().map((w) => `${w.name}${w.current ? ' *' : ''}`));

async function switchTo(page, name) {
  await page.selectOption('#workspace', { label: name });
  await page.waitForFunction((n) => window.torix5.workspaces().some((w) => w.current && w.name === n), name);
}

async function dropFile(page, name, bytes) {
  await page.evaluate(([n, data]) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], n));
    const zone = document.getElementById('files-panel');
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [name, Buffer.from(bytes).toString('base64')]);
  await page.waitForSelector(`#files li[data-name="${name}"]`);
}

function share(args) {
  const result = spawnSync(native, args, { maxBuffer: 1 << 26 });
  return { status: result.status, out: result.stdout.toString(), err: result.stderr.toString() };
}

const scratch = () => fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-share-page-'));

// The page's link dialog, once it is up: what it shows.
async function linkDialog(page) {
  await page.waitForSelector('#link-dialog[open]');
  return page.evaluate(() => ({
    heading: document.getElementById('link-heading').textContent,
    problem: document.getElementById('link-problem').hidden ? null : document.getElementById('link-problem').textContent,
    files: [...document.querySelectorAll('#link-files tbody tr')].map((row) => [...row.cells].map((c) => c.textContent)),
    lines: document.getElementById('link-lines-part').hidden ? null : document.getElementById('link-lines').textContent,
    workspace: document.getElementById('link-workspace').textContent,
  }));
}

test('a link made in one browser context opens in a fresh one: same bytes, a new workspace, its lines run after the yes', async () => {
  // The teacher's (or the student's) browser: a session loads the hello demo.
  const maker = await freshPage();
  await atPrompt(maker);
  const starting = await filesOf(maker);
  await dropFile(maker, 'question.txt', Buffer.from('Why does it halt?\r\n'));
  await typeLines(maker, ['L', 'isa.cm', 'Y', 'L', 'hello.mm', 'Y']);
  await waitForScreen(maker, 'LOADED TO MM');
  await atPrompt(maker);
  await maker.click('#share');
  await maker.waitForSelector('#share-dialog[open]');
  // By default: what the session loaded, the sources beside it and the card deck.
  const shared = ['KOBU.CRD', 'hello.asm', 'hello.mm', 'isa.asm', 'isa.cm'];
  const checked = await maker.$$eval('#share-files input:checked', (boxes) => boxes.map((b) => b.value));
  assert.deepStrictEqual(checked.sort(), shared);
  // And a file of the student's own, picked by hand.
  await maker.check('#share-files input[value="question.txt"]');
  shared.push('question.txt');
  assert.strictEqual(await maker.inputValue('#share-lines'), 'L\nisa.cm\nY\nL\nhello.mm\nY');
  assert.strictEqual(await maker.inputValue('#share-title'), 'My work');
  await maker.fill('#share-title', 'Why does it halt?');
  await maker.check('#share-with-lines');
  await maker.fill('#share-lines', 'L\nisa.cm\nY\nL\nhello.mm\nY\nR\n0\n5000\n');
  await maker.click('#share-make');
  await maker.waitForSelector('#share-result:not([hidden])');
  const link = await maker.inputValue('#share-link');
  assert.ok(link.startsWith(base + '#share/1/'), link);
  assert.strictEqual(await maker.textContent('#share-length'), String(link.length));
  assert.ok(await maker.isHidden('#share-warning'));
  const sent = await filesOf(maker);

  // The page's link unpacks natively to the same bytes and lines.
  const dir = scratch();
  try {
    const unpacked = share(['unpack', link, path.join(dir, 'out'), '--lines', path.join(dir, 'lines.txt')]);
    assert.strictEqual(unpacked.status, 0, unpacked.err);
    assert.deepStrictEqual(fs.readdirSync(path.join(dir, 'out')).sort(), shared);
    for (const name of shared) {
      assert.deepStrictEqual(fs.readFileSync(path.join(dir, 'out', name)), sent[name], name);
    }
    assert.strictEqual(fs.readFileSync(path.join(dir, 'lines.txt'), 'latin1'), 'L\nisa.cm\nY\nL\nhello.mm\nY\nR\n0\n5000\n');
    assert.ok(unpacked.out.startsWith('Title: Why does it halt?\n'), unpacked.out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }

  await done(maker);

  // Another browser, its first visit at the link: the page starts as
  // always, in a workspace of the starting files, and offers the link.
  const opener = await freshPage(link);
  const shown = await linkDialog(opener);
  assert.strictEqual(shown.heading, 'Open this link?');
  assert.deepStrictEqual(shown.files, shared.map((name) => [name, String(sent[name].length)]));
  assert.strictEqual(shown.lines, 'L\nisa.cm\nY\nL\nhello.mm\nY\nR\n0\n5000');
  assert.strictEqual(shown.workspace, 'Why does it halt?');
  assert.ok(!opener.url().includes('#'), opener.url());
  // Nothing happens before the yes.
  await atPrompt(opener);
  assert.deepStrictEqual(await workspaces(opener), ['My work *']);
  assert.ok(!(await opener.evaluate(() => window.torix5.screen())).includes('LOADED'));

  await opener.click('#link-open');
  await waitForScreen(opener, ' 1158 STEPS USED');
  await atPrompt(opener);
  assert.deepStrictEqual(await workspaces(opener), ['My work', 'Why does it halt? *']);
  const got = await filesOf(opener);
  for (const name of shared) assert.deepStrictEqual(got[name], sent[name], name);
  assert.strictEqual(got['KOBU.LPT'].toString('latin1'), 'HELLO FROM THE TORIX-5!\r\n');
  assert.deepStrictEqual(Object.keys(got).sort(), [...shared, 'KOBU.LPT'].sort());
  const screenText = await opener.evaluate(() => window.torix5.screen());
  assert.ok(screenText.indexOf('LOADED TO CM') < screenText.indexOf('LOADED TO MM'), screenText);

  // The workspace the page started in holds the starting files alone.
  await switchTo(opener, 'My work');
  assert.deepStrictEqual(await filesOf(opener), starting);
  await atPrompt(opener);
  await done(opener);
});

// An exercise's task with HTML, script, a javascript: link and an image
// that none of them may turn into.
const exerciseText = [
  '# Exercise 3: add two numbers',
  '',
  'Write the **ADD** instruction. Then run `R`.',
  '',
  '<script>window.hacked = 1</script>',
  '<img src="x" onerror="window.hacked = 2">',
  '[a link](javascript:window.hacked=3) and [the guide](https://example.org/guide)',
  '![a picture](https://example.invalid/tracker.png)',
  '',
].join('\n');

test('links of torix5-share open in the page: Cancel changes nothing, each yes a new workspace; an exercise shows its task as Markdown and none of its HTML or script', async () => {
  const dir = scratch();
  try {
    const made = share(['make', '--base', base, '--title', 'Fibonacci', path.join(root, 'examples', 'isa', 'isa.cm'),
      path.join(root, 'examples', 'fib', 'fib.mm'), '--line', 'L', '--line', 'fib.mm', '--line', 'Y']);
    assert.strictEqual(made.status, 0, made.err);
    const link = made.out.trim();
    fs.writeFileSync(path.join(dir, 'EXERCISE.md'), exerciseText);
    const exercise = share(['make', '--base', base, '--title', 'Exercise 3', path.join(dir, 'EXERCISE.md'),
      path.join(root, 'examples', 'isa', 'isa.cm')]);
    assert.strictEqual(exercise.status, 0, exercise.err);

    const page = await freshPage();
    const requests = [];
    page.on('request', (request) => requests.push(request.url()));
    await atPrompt(page);
    await dropFile(page, 'mine.asm', Buffer.from('; my own work\r\n'));
    const before = await filesOf(page);
    assert.ok(await page.isHidden('#exercise-panel'));

    // The link put into the address of the open page.
    await page.evaluate((address) => { location.href = address; }, link);
    await linkDialog(page);
    const waits = await page.evaluate(() => window.torix5.waits());
    await page.click('#link-cancel');
    assert.deepStrictEqual(await workspaces(page), ['My work *']);
    assert.deepStrictEqual(await filesOf(page), before);
    assert.strictEqual(await page.evaluate(() => window.torix5.waits()), waits);

    await page.evaluate((address) => { location.href = address; }, link);
    await linkDialog(page);
    await page.click('#link-open');
    await waitForScreen(page, 'LOADED TO MM');
    assert.deepStrictEqual(await workspaces(page), ['My work', 'Fibonacci *']);
    const got = await filesOf(page);
    assert.deepStrictEqual(Object.keys(got).sort(), ['fib.mm', 'isa.cm']);
    assert.deepStrictEqual(got['isa.cm'], fs.readFileSync(path.join(root, 'examples', 'isa', 'isa.cm')));
    assert.deepStrictEqual(got['fib.mm'], fs.readFileSync(path.join(root, 'examples', 'fib', 'fib.mm')));

    // Opened again: another workspace, another name; the first one is kept.
    await page.evaluate((address) => { location.href = address; }, link);
    await linkDialog(page);
    await page.click('#link-open');
    await page.waitForFunction(() => window.torix5.workspaces().length === 3);
    assert.deepStrictEqual(await workspaces(page), ['My work', 'Fibonacci', 'Fibonacci (2) *']);

    // The exercise: its task rendered, nothing of its HTML, no request
    // leaving the page's own site.
    await page.evaluate((address) => { location.href = address; }, exercise.out.trim());
    await linkDialog(page);
    await page.click('#link-open');
    await page.waitForSelector('#exercise-panel:not([hidden])');
    const panel = await page.evaluate(() => {
      const box = document.getElementById('exercise');
      return {
        heading: box.querySelector('h1')?.textContent,
        strong: box.querySelector('strong')?.textContent,
        text: box.textContent,
        elements: [...box.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()),
        links: [...box.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.target, a.rel]),
        hacked: window.hacked,
      };
    });
    assert.strictEqual(panel.heading, 'Exercise 3: add two numbers');
    assert.strictEqual(panel.strong, 'ADD');
    assert.ok(panel.text.includes('<script>window.hacked = 1</script>'), panel.text);
    assert.ok(panel.text.includes('<img src="x" onerror="window.hacked = 2">'), panel.text);
    assert.ok(!panel.elements.includes('script') && !panel.elements.includes('img'), panel.elements.join(' '));
    assert.deepStrictEqual(panel.links, [['https://example.org/guide', '_blank', 'noopener noreferrer'],
      ['https://example.invalid/tracker.png', '_blank', 'noopener noreferrer']]);
    assert.strictEqual(panel.hacked, undefined);
    assert.ok(!requests.some((url) => !url.startsWith(base)), requests.join('\n'));

    // The task belongs to its workspace; the student's own work is as it was.
    await switchTo(page, 'My work');
    assert.ok(await page.isHidden('#exercise-panel'));
    assert.deepStrictEqual(await filesOf(page), before);
    await switchTo(page, 'Exercise 3');
    assert.ok(await page.isVisible('#exercise-panel'));
    await done(page);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// Runs axe-core on the part of the page `within` (a CSS selector): its
// serious and critical faults.
const axePath = require.resolve('axe-core/axe.min.js');
async function accessibilityFaults(page, within) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({ path: axePath });
  return page.evaluate(async (part) => (await window.axe.run({ include: [[part]] }, { resultTypes: ['violations'] })).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`), within);
}
const setTheme = (page, theme) => page.evaluate((t) => {
  const choice = document.getElementById('theme');
  choice.value = t;
  choice.dispatchEvent(new Event('change'));
}, theme);
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return { id: e.id, dialog: e.closest('dialog')?.id ?? null, selected: e.selectionEnd - e.selectionStart, length: e.value?.length };
});
async function tabTo(page, id) {
  for (let i = 0; i < 40 && (await focused(page)).id !== id; ++i) await page.keyboard.press('Tab');
  assert.strictEqual((await focused(page)).id, id, `Tab reaches #${id}`);
}
// Whether the open dialog fits the window and nothing in it scrolls sideways.
const dialogFits = (page, id) => page.evaluate((d) => {
  const dialog = document.getElementById(d);
  const box = dialog.getBoundingClientRect();
  return box.left >= 0 && box.right <= window.innerWidth && dialog.scrollWidth <= dialog.clientWidth &&
    document.documentElement.scrollWidth <= window.innerWidth;
}, id);

test('as a student meets them: the dialogs by the keyboard alone, in each theme with no accessibility fault, on a phone', async () => {
  const screens = path.join(site, 'screens');
  fs.mkdirSync(screens, { recursive: true });
  const dir = scratch();
  let page;
  try {
    fs.writeFileSync(path.join(dir, 'EXERCISE.md'), '# Exercise 1: the adder\n\nLoad `isa.cm`, then write **ADD**.\n\n' +
      '- a list\n- of steps\n\n```\nL\nisa.cm\n```\n');
    const made = share(['make', '--base', base, '--title', 'Exercise 1', path.join(dir, 'EXERCISE.md'),
      path.join(root, 'examples', 'isa', 'isa.cm'), '--line', 'L', '--line', 'isa.cm', '--line', 'Y']);
    assert.strictEqual(made.status, 0, made.err);
    page = await freshPage(base, { viewport: { width: 1366, height: 768 } });
    await atPrompt(page);

    // Share from the keyboard: Enter opens the dialog with the focus in it;
    // Tab reaches Make the link; the link comes selected, ready to copy.
    await page.focus('#share');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#share-dialog[open]');
    assert.strictEqual((await focused(page)).dialog, 'share-dialog');
    await tabTo(page, 'share-make');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#share-result:not([hidden])');
    const onLink = await focused(page);
    assert.strictEqual(onLink.id, 'share-link');
    assert.ok(onLink.length > 0 && onLink.selected === onLink.length, JSON.stringify(onLink));
    for (const theme of ['light', 'dark', 'contrast']) {
      await setTheme(page, theme);
      assert.deepStrictEqual(await accessibilityFaults(page, '#share-dialog'), [], `the Share dialog, ${theme} theme`);
    }
    await page.screenshot({ path: path.join(screens, 'share-dialog-contrast.png') });
    await setTheme(page, 'light');
    await page.screenshot({ path: path.join(screens, 'share-dialog.png') });
    // Escape closes it and gives the focus back to Share.
    await page.keyboard.press('Escape');
    assert.ok(await page.isHidden('#share-dialog'));
    assert.strictEqual((await focused(page)).id, 'share');

    // A link opened: Escape is a no; on a phone the dialog fits, and Tab
    // and Enter open it.
    await page.evaluate((address) => { location.href = address; }, made.out.trim());
    await linkDialog(page);
    assert.strictEqual((await focused(page)).dialog, 'link-dialog');
    for (const theme of ['light', 'dark', 'contrast']) {
      await setTheme(page, theme);
      assert.deepStrictEqual(await accessibilityFaults(page, '#link-dialog'), [], `the link's dialog, ${theme} theme`);
    }
    await setTheme(page, 'light');
    await page.keyboard.press('Escape');
    assert.ok(await page.isHidden('#link-dialog'));
    assert.deepStrictEqual(await workspaces(page), ['My work *']);

    await page.setViewportSize({ width: 390, height: 844 });
    await page.evaluate((address) => { location.href = address; }, made.out.trim());
    await linkDialog(page);
    assert.ok(await dialogFits(page, 'link-dialog'), 'the link\'s dialog fits a phone');
    await page.screenshot({ path: path.join(screens, 'link-dialog-phone.png') });
    await tabTo(page, 'link-open');
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'LOADED TO CM');
    await page.waitForSelector('#exercise-panel:not([hidden])');
    assert.deepStrictEqual(await workspaces(page), ['My work', 'Exercise 1 *']);
    const layout = await page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth, width: window.innerWidth,
      panel: document.getElementById('exercise-panel').getBoundingClientRect(),
    }));
    assert.ok(layout.scroll <= layout.width && layout.panel.right <= layout.width, JSON.stringify(layout));
    for (const theme of ['light', 'dark', 'contrast']) {
      await setTheme(page, theme);
      assert.deepStrictEqual(await accessibilityFaults(page, '#exercise-panel'), [], `the exercise, ${theme} theme`);
    }
    await page.locator('#exercise-panel').screenshot({ path: path.join(screens, 'exercise-phone-contrast.png') });
    // Share opened from the phone fits too.
    await page.click('#share');
    await page.waitForSelector('#share-dialog[open]');
    assert.ok(await dialogFits(page, 'share-dialog'), 'the Share dialog fits a phone');
    await page.keyboard.press('Escape');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    if (page) await done(page);
  }
});

const linkOf = (compressed) => crafting.linkOf(base, compressed);
const craft = (contents) => crafting.craft(base, contents);

test('every kind of bad link: torix5-share\'s message in the page, and no workspace changed; Share warns past 8 KB and refuses past the limit', async () => {
  const good = craft({ files: [['a.mm', Buffer.from('MM\r\n0100  EC00\r\n')]], lines: ['R'] });
  const packed = zlib.deflateSync(crafting.container({ files: [['a.mm', Buffer.from('MM\r\n')]] }));
  const cases = [
    ['cut short', good.slice(0, -10)],
    ['a changed character', good.slice(0, -6) + (good.at(-6) === 'A' ? 'B' : 'A') + good.slice(-5)],
    ['bytes after the compressed data', linkOf(Buffer.concat([packed, Buffer.from('junk')]))],
    ['a newer format', `${base}#share/2/4/AAAA`],
    ['more data than a link has', `${base}#share/1/70000/AAAA`],
    ['unpacks to too much', linkOf(zlib.deflateSync(Buffer.alloc(5 << 20)))],
    ['a path up the tree', craft({ files: [['ok', Buffer.from('1')], ['../x', Buffer.from('x')]] })],
    ['an absolute path', craft({ files: [['/etc/x', Buffer.from('x')]] })],
    ['a name no folder holds', craft({ files: [['a\x1Bb', Buffer.from('x')]] })],
    ['too many files', craft({ files: Array.from({ length: 65 }, (_, i) => [`f${i}`, Buffer.alloc(0)]) })],
  ];
  const page = await freshPage();
  await atPrompt(page);
  let state = 7;
  const noise = (size) => Buffer.from(Array.from({ length: size }, () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state >>> 24;
  }));
  await dropFile(page, 'noise6k', noise(6200));
  await dropFile(page, 'noise50k', noise(50000));
  const before = await filesOf(page);
  for (const [what, link] of cases) {
    const expected = share(['show', link]);
    assert.strictEqual(expected.status, 1, what);
    await page.evaluate((address) => { location.href = address; }, link);
    const shown = await linkDialog(page);
    assert.strictEqual(shown.heading, 'This link cannot be opened', what);
    assert.strictEqual(`torix5-share: ${shown.problem}\n`, expected.err.replace(/\n$/, ' No workspace was changed.\n'), what);
    await page.click('#link-cancel');
    assert.deepStrictEqual(await workspaces(page), ['My work *'], what);
    assert.deepStrictEqual(await filesOf(page), before, what);
  }
  // Any other part after the # is no business of the links'.
  await page.evaluate(() => { location.hash = '#top'; });
  await page.waitForTimeout(300);
  assert.ok(await page.isHidden('#link-dialog'));

  // Making links of the files too large to carry well, and too large.
  const make = async (name) => {
    await page.click('#share');
    await page.waitForSelector('#share-dialog[open]');
    await page.$$eval('#share-files input', (boxes, n) => boxes.forEach((b) => { b.checked = b.value === n; }), name);
    await page.click('#share-make');
    await page.waitForFunction(() => !document.getElementById('share-result').hidden ||
      !document.getElementById('share-problem').hidden);
    const result = await page.evaluate(() => ({
      link: document.getElementById('share-result').hidden ? null : document.getElementById('share-link').value,
      warning: document.getElementById('share-warning').hidden ? null : document.getElementById('share-warning').textContent,
      problem: document.getElementById('share-problem').hidden ? null : document.getElementById('share-problem').textContent,
    }));
    await page.click('#share-close');
    return result;
  };
  const long = await make('noise6k');
  assert.ok(long.link && long.link.length > 8192, String(long.link && long.link.length));
  assert.strictEqual(long.warning, `The link is ${long.link.length} characters long: mail and chat carry links well up to ` +
    'about 8 KB (8192 characters) and may cut a longer one.');
  assert.strictEqual(long.problem, null);
  const tooLong = await make('noise50k');
  assert.strictEqual(tooLong.link, null);
  assert.match(tooLong.problem, /^The link would have \d+ characters of data: a link has at most 65536\. Leave out some files\. No link was made\.$/);
  await done(page);
});

test('workspaces: new, rename, delete; the folder of the page\'s first version becomes one', async () => {
  // A browser whose page kept its folder the first version's way (one
  // "files" store: name -> bytes).
  const page = await freshPage(base, { prepare: (site) => site.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('torix5', 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('files');
      request.result.createObjectStore('meta');
    };
    request.onsuccess = () => {
      const tx = request.result.transaction(['files', 'meta'], 'readwrite');
      tx.objectStore('files').put(new TextEncoder().encode('; kept\r\n'), 'old.asm');
      tx.objectStore('files').put(new Uint8Array([0, 1, 2, 255]), 'data.bin');
      tx.objectStore('meta').put(true, 'started');
      tx.oncomplete = () => { request.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
    request.onerror = () => reject(request.error);
  })) });
  await atPrompt(page);
  assert.deepStrictEqual(await workspaces(page), ['My work *']);
  assert.deepStrictEqual(await filesOf(page), { 'data.bin': Buffer.from([0, 1, 2, 255]), 'old.asm': Buffer.from('; kept\r\n') });

  page.promptAnswer = 'Second';
  await page.click('#workspace-new');
  await page.waitForFunction(() => window.torix5.workspaces().length === 2);
  await atPrompt(page);
  assert.deepStrictEqual(await workspaces(page), ['My work', 'Second *']);
  assert.ok((await page.evaluate(() => window.torix5.files())).includes('isa.cm'));
  page.promptAnswer = 'Renamed';
  await page.click('#workspace-rename');
  await page.waitForFunction(() => window.torix5.workspaces().some((w) => w.name === 'Renamed'));

  // Kept across a reload, with the current one.
  await page.reload();
  await atPrompt(page);
  assert.deepStrictEqual(await workspaces(page), ['My work', 'Renamed *']);
  await page.click('#workspace-delete');
  await page.waitForFunction(() => window.torix5.workspaces().length === 1);
  assert.deepStrictEqual(await workspaces(page), ['My work *']);
  assert.deepStrictEqual(Object.keys(await filesOf(page)).sort(), ['data.bin', 'old.asm']);
  assert.ok(await page.isDisabled('#workspace-delete'));
  await done(page);
});
