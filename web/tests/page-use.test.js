// The page as a student uses it, in headless chromium: editing keys and the
// history at the terminal, Tab completion of file names, the keyboard alone
// (Tab through every control, out of the terminal, the view's Step), narrow
// screens and a phone, the themes and large type with an accessibility
// audit (axe-core), the manuals as HTML pages, and offline use after the
// first visit. Screenshots go to build-web/screens/.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const os = require('node:os');
const harness = require('./harness.js');

const root = path.resolve(__dirname, '..', '..');
const site = path.join(root, 'build-web');
const screens = path.join(site, 'screens');
const axePath = require.resolve('axe-core/axe.min.js');

let server;
let browser;
let page;

before(async () => {
  fs.mkdirSync(screens, { recursive: true });
  server = await harness.serve(site);
  browser = await harness.launch({ viewport: { width: 1366, height: 768 } });
  page = await browser.firstPage();
  await page.goto(server.url);
  await waitForPrompt();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const screen = () => page.evaluate(() => window.torix5.screen());
const count = (text, part) => text.split(part).length - 1;
const terminalFocused = () => page.evaluate(() => document.activeElement === document.querySelector('#terminal .xterm-helper-textarea'));

async function waitForPrompt(on = page) {
  await on.waitForFunction(() => window.torix5 && window.torix5.atPrompt(), null, { timeout: 60000 });
}
async function waitForScreen(part, times = 1) {
  try {
    await page.waitForFunction(([p, n]) => window.torix5.screen().split(p).length - 1 >= n, [part, times], { timeout: 30000 });
  } catch (error) {
    throw new Error(`"${part}" (${times} times) not on the screen; its end:\n${(await screen()).trimEnd().slice(-1200)}`);
  }
}
// Waits until the program has taken the line typed and waits for the next.
async function nextWait(act) {
  const waits = await page.evaluate(() => window.torix5.waits());
  await act();
  await page.waitForFunction((n) => window.torix5.waits() > n, waits, { timeout: 30000 });
}
const key = (name) => page.keyboard.press(name);
const enter = () => nextWait(() => key('Enter'));

test('editing keys mend an answer, Up recalls lines (kept across a reload), Tab completes file names', async () => {
  await page.focus('#terminal .xterm-helper-textarea');
  const loads = count(await screen(), 'LOADED TO MM');
  await page.keyboard.type('L');
  await enter();
  // hellX.mm, three times Left, Backspace, o, End: hello.mm. Shift-Tab and
  // Delete at the end put nothing into the line.
  await page.keyboard.type('hellX.mm');
  for (const name of ['ArrowLeft', 'ArrowLeft', 'ArrowLeft', 'Backspace']) await key(name);
  await page.keyboard.type('o');
  for (const name of ['End', 'Shift+Tab', 'Delete', 'Home', 'End']) await key(name);
  await enter();
  await waitForScreen('LOAD FILE=hello.mm');
  await page.keyboard.type('Y');
  await enter();
  await waitForScreen('LOADED TO MM', loads + 1);
  assert.doesNotMatch(await screen(), /\[[A-Z]|\[\d~/, 'no escape sequence\'s remains on the screen');

  // Up three times: L again; at the file-name prompt Tab completes "he" as
  // far as hello.asm and hello.mm agree, "hello.", and after an "m" to hello.mm.
  for (const name of ['ArrowUp', 'ArrowUp', 'ArrowUp']) await key(name);
  await enter();
  await page.keyboard.type('he');
  await key('Tab');
  await page.waitForFunction(() => /FILE NAME=\?hello\.$/.test(window.torix5.screen().trimEnd()));
  await page.keyboard.type('m');
  await key('Tab');
  await enter();
  await waitForScreen('LOAD FILE=hello.mm', 2);
  await page.keyboard.type('N');
  await enter();
  // At ">>" Tab completes nothing: the line stays "he".
  await page.keyboard.type('he');
  await key('Tab');
  assert.match((await screen()).trimEnd(), />>he$/);
  await key('Control+U');

  // The history is kept with the folder: after a reload, Up shows the last line sent.
  await page.reload();
  await waitForPrompt();
  await page.focus('#terminal .xterm-helper-textarea');
  await key('ArrowUp');
  await page.waitForFunction(() => /\n>>N$/.test(window.torix5.screen().trimEnd()));
  await key('Control+U');
});

// The focusable controls as a keyboard reaches them: [what, name].
async function tabOrder(limit = 80) {
  const seen = [];
  for (let i = 0; i < limit; ++i) {
    await key('Tab');
    const here = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const inTerminal = e.closest('#terminal') !== null;
      const outline = getComputedStyle(inTerminal ? document.getElementById('terminal') : e).outlineStyle;
      return {
        id: inTerminal ? 'terminal' : (e.id || e.getAttribute('data-action') || e.textContent.trim().slice(0, 24)),
        tag: e.tagName.toLowerCase(), visible: outline !== 'none',
      };
    });
    if (!here) break;
    // Round to the start again, or held where Tab is the control's own.
    if (seen.length && (here.id === seen[0].id || here.id === seen[seen.length - 1].id)) break;
    seen.push(here);
  }
  return seen;
}

test('the keyboard alone: Tab reaches every control with a visible focus, Escape then Tab leaves the terminal, the view\'s Step gives the focus back', async () => {
  await page.reload();
  await waitForPrompt();
  // From the top of the page: a click on its heading starts the Tab order there.
  await page.click('h1');
  const order = await tabOrder();
  const ids = order.map((e) => e.id);
  // The page's order: manuals, settings, Stop, the terminal, ... .
  const at = (id) => { const i = ids.indexOf(id); assert.ok(i >= 0, `${id} reached by Tab: ${ids.join(' | ')}`); return i; };
  assert.ok(at('Operator\'s guide') < at('theme'));
  assert.ok(at('theme') < at('smaller') && at('smaller') < at('larger') && at('larger') < at('reader'));
  // Then the workbench's left side: the editor, the folder, the printer;
  // then the console.
  // (Save and Assemble wait for an open file.)
  assert.ok(at('reader') < at('editor-open') && at('editor-open') < at('split-left'));
  assert.ok(at('split-left') < at('upload-button'));
  assert.ok(at('upload-button') < at('restore') && at('restore') < at('hello.mm'));
  assert.strictEqual(ids[at('hello.mm') + 1], '\u00D7', 'the file\'s delete button after its name');
  assert.ok(at('printer') < at('split-sides') && at('split-sides') < at('stop') && at('stop') < at('terminal'));
  // Tab stopped at the terminal: it belongs to the line there.
  assert.strictEqual(ids[ids.length - 1], 'terminal');
  for (const e of order) assert.ok(e.visible, `${e.id} shows its focus`);

  // Escape, then Tab: on to the view under the console.
  await key('Escape');
  const rest = await tabOrder();
  const restIds = rest.map((e) => e.id);
  const after = (id) => { const i = restIds.indexOf(id); assert.ok(i >= 0, `${id} reached after the terminal: ${restIds.join(' | ')}`); return i; };
  assert.ok(after('split-right') < after('datapath-toggle') && after('datapath-toggle') < after('step'));
  for (const e of rest) assert.ok(e.visible, `${e.id} shows its focus`);
  // Every focusable control of the page was reached one way or the other.
  const reached = new Set([...ids, ...restIds]);
  const controls = await page.evaluate(() => [...document.querySelectorAll('a[href], button, select, input, [tabindex="0"]')]
    .filter((e) => !e.disabled && e.offsetParent !== null && e.getAttribute('tabindex') !== '-1' && !e.closest('#terminal'))
    .map((e) => e.id || e.getAttribute('data-action') || e.textContent.trim().slice(0, 24)));
  for (const id of controls) assert.ok(reached.has(id), `${id} reachable by Tab`);

  // The view's Step from the keyboard: focus it, press Enter; the step runs
  // and the terminal has the focus again.
  await page.focus('#datapath [data-action="step"]');
  await nextWait(() => key('Enter'));
  await waitForPrompt();
  assert.ok(await terminalFocused(), 'the terminal has the focus after Step');
  await page.keyboard.type('M');
  await enter();
  await waitForScreen('COMMAND MENU', 1);
});

test('at 800 px and on a phone the page never scrolls sideways, the terminal is whole, the panels stack; a phone types in a field', async () => {
  for (const [width, height, name] of [[1366, 768, 'wide'], [800, 900, 'narrow'], [390, 844, 'phone']]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(300);
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const screenBox = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      return {
        scroll: document.documentElement.scrollWidth, width: window.innerWidth,
        terminal: box('terminal'), screen: screenBox, console: box('console-panel'), files: box('files-panel'),
        field: getComputedStyle(document.getElementById('line-form')).display,
      };
    });
    assert.ok(layout.scroll <= layout.width, `${name}: the page is ${layout.scroll} px wide in ${layout.width}`);
    assert.ok(layout.screen.right <= layout.terminal.right + 0.5 && layout.screen.left >= layout.terminal.left - 0.5,
      `${name}: the terminal's text (${layout.screen.left}-${layout.screen.right}) inside its box (${layout.terminal.left}-${layout.terminal.right})`);
    assert.ok(layout.terminal.right <= layout.width, `${name}: the terminal inside the window`);
    if (width <= 900) assert.ok(layout.files.top >= layout.console.bottom, `${name}: the folder under the console`);
    else assert.ok(layout.files.right <= layout.console.left, `${name}: the folder beside the console, on its left`);
    assert.strictEqual(layout.field, width <= 600 ? 'flex' : 'none', `${name}: the line field`);
    await page.screenshot({ path: path.join(screens, `page-${name}.png`) });
  }
  // On the phone: a line typed in the field and sent.
  const menus = count(await screen(), 'COMMAND MENU');
  await page.fill('#line-input', 'M');
  await nextWait(() => page.click('#line-form button[type="submit"]'));
  await waitForScreen('COMMAND MENU', menus + 1);
  assert.strictEqual(await page.inputValue('#line-input'), '');
  // The view's drawing pans inside its own box.
  const figure = await page.evaluate(() => {
    const f = document.querySelector('#datapath .dp-figure');
    return { scroll: f.scrollWidth, client: f.clientWidth, overflow: getComputedStyle(f).overflowX };
  });
  assert.ok(figure.scroll > figure.client && figure.overflow === 'auto', 'the drawing scrolls in its box on a phone');
  await page.setViewportSize({ width: 1366, height: 768 });
});

test('on a phone (touch, its own pixel ratio) the terminal settles at a size, and every control is large enough for a finger', async () => {
  const phone = await harness.launch({ viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true });
  try {
    const other = await phone.firstPage();
    await other.goto(server.url);
    await waitForPrompt(other);
    // Its size changes no more once the page is up (a size that fed back on
    // itself kept the page busy resizing).
    const changes = await other.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const observer = new MutationObserver(() => { n += 1; });
      observer.observe(document.getElementById('terminal'), { attributes: true, childList: true, subtree: true });
      setTimeout(() => { observer.disconnect(); resolve(n); }, 1500);
    }));
    assert.strictEqual(changes, 0, 'the terminal keeps still');
    const small = await other.evaluate(() => [...document.querySelectorAll('button, select, input[type="text"]')]
      .filter((e) => e.offsetParent !== null)
      .map((e) => [e.id || e.getAttribute('data-action') || e.textContent.trim(), e.getBoundingClientRect()])
      .filter(([, r]) => r.width < 43.5 || r.height < 43.5)
      .map(([name, r]) => `${name} ${Math.round(r.width)}x${Math.round(r.height)}`));
    assert.deepStrictEqual(small, []);
    assert.strictEqual(await other.evaluate(() => getComputedStyle(document.getElementById('line-form')).display), 'flex');
    await other.screenshot({ path: path.join(screens, 'page-phone-touch.png') });
  } finally {
    await phone.close();
  }
});

test('each theme and large type: no serious or critical accessibility fault with the view open; the choices are kept', async () => {
  await waitForPrompt();
  // The editor open on a highlighted source: its tabs, gutters and words are audited too.
  await page.selectOption('#editor-open', 'isa.asm');
  await page.waitForFunction(() => window.torix5.editor.highlighted() && document.querySelector('#editor-host .cm-asm-comment'));
  for (const theme of ['light', 'dark', 'contrast']) {
    await page.selectOption('#theme', theme);
    await page.addScriptTag({ path: axePath });
    const faults = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepStrictEqual(faults, [], `${theme} theme`);
    const colours = await page.evaluate(() => ({
      page: getComputedStyle(document.body).backgroundColor,
      view: getComputedStyle(document.querySelector('#datapath .dp-svg')).backgroundColor,
      lit: getComputedStyle(document.querySelector('#datapath .dp-view, #datapath')).getPropertyValue('--dp-lit').trim(),
    }));
    if (theme !== 'light') assert.notStrictEqual(colours.page, 'rgb(244, 244, 240)', `${theme}: the page follows`);
    if (theme !== 'light') assert.notStrictEqual(colours.view, 'rgb(255, 255, 255)', `${theme}: the view follows`);
    await page.screenshot({ path: path.join(screens, `theme-${theme}.png`), fullPage: true });
  }
  // Following the system until one is chosen: a dark system, "as the system".
  await page.selectOption('#theme', 'system');
  await page.emulateMedia({ colorScheme: 'dark' });
  assert.strictEqual(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(22, 24, 28)');
  await page.emulateMedia({ colorScheme: 'light' });

  // Large type: Ctrl-+ twice from the terminal grows the terminal, the panels and the view.
  const sizes = () => page.evaluate(() => ({
    terminal: parseFloat(getComputedStyle(document.querySelector('#terminal .xterm-rows')).fontSize),
    panel: parseFloat(getComputedStyle(document.getElementById('files')).fontSize),
    view: document.querySelector('#datapath .dp-svg').getBoundingClientRect().width,
    scale: document.getElementById('scale').textContent,
  }));
  await page.setViewportSize({ width: 800, height: 900 });
  const before = await sizes();
  await page.focus('#terminal .xterm-helper-textarea');
  await key('Control+Equal');
  await key('Control+Equal');
  const larger = await sizes();
  assert.strictEqual(larger.scale, '130%');
  assert.ok(larger.terminal > before.terminal && larger.panel > before.panel && larger.view > before.view,
    `everything grows: ${JSON.stringify([before, larger])}`);
  assert.match((await screen()).trimEnd(), />>$/, 'the keys typed nothing');
  await page.selectOption('#theme', 'dark');
  await page.reload();
  await waitForPrompt();
  assert.strictEqual((await sizes()).scale, '130%', 'the type size is kept');
  assert.strictEqual(await page.inputValue('#theme'), 'dark', 'the theme is kept');
  await page.screenshot({ path: path.join(screens, 'large-type-dark.png'), fullPage: true });
  await page.click('#smaller');
  await page.click('#smaller');
  await page.selectOption('#theme', 'system');
  await page.setViewportSize({ width: 1366, height: 768 });
});

test('the screen-reader option and the view\'s summary of the last step', async () => {
  await page.check('#reader');
  assert.ok(await page.evaluate(() => document.querySelector('#terminal .xterm-accessibility') !== null), 'xterm\'s screen-reader rows');
  await page.focus('#datapath [data-action="step"]');
  await nextWait(() => key('Enter'));
  await waitForPrompt();
  const summary = await page.evaluate(() => {
    const p = document.querySelector('#datapath [data-summary]');
    return { text: p.textContent, live: p.getAttribute('aria-live') };
  });
  assert.strictEqual(summary.live, 'polite');
  assert.match(summary.text, /^Last microinstruction at ([0-9A-F]{3}|\(address not known\)): .+\. .*(Changed: |Nothing changed\.)/);
  await page.uncheck('#reader');
});

test('the manuals are HTML pages whose links all lead to pages and places inside the build', async () => {
  const manuals = await (await fetch(`${server.url}manuals.json`)).json();
  assert.ok(manuals.length >= 5);
  const other = await browser.context.newPage();
  const checked = new Set();
  for (const manual of manuals) {
    const response = await other.goto(server.url + manual.href);
    assert.strictEqual(response.status(), 200, manual.href);
    assert.strictEqual(await other.evaluate(() => document.characterSet), 'UTF-8');
    assert.ok(await other.evaluate(() => document.querySelector('main h1, main h2') !== null), `${manual.href} has headings`);
    const links = await other.evaluate(() => [...document.querySelectorAll('a[href]')].map((a) => a.href));
    for (const link of links) {
      const url = new URL(link);
      if (url.origin !== new URL(server.url).origin) continue;
      const target = url.origin + url.pathname;
      if (!checked.has(target)) {
        const status = (await fetch(target)).status;
        assert.strictEqual(status, 200, `${manual.href} links to ${link}`);
        checked.add(target);
      }
      if (url.hash && target.endsWith('.html')) {
        const html = await (await fetch(target)).text();
        assert.ok(html.includes(`id="${decodeURIComponent(url.hash.slice(1))}"`), `${manual.href}: ${link} leads to a place`);
      }
    }
  }
  // The operator's guide, as text: no Markdown left, the middle dot intact.
  await other.goto(`${server.url}manuals/docs/operator.html`);
  const text = await other.evaluate(() => document.body.innerText);
  assert.doesNotMatch(text, /\u00C2\u00B7|\]\(/);
  await other.close();
});

test('offline after the first visit: the network cut, a reload still reaches ">>"; a new build is announced and taken', async () => {
  // A copy of the build of its own, so the test can make a new one.
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-offline-'));
  fs.cpSync(site, copy, { recursive: true, filter: (from) => !from.startsWith(screens) });
  const own = await harness.serve(copy);
  const other = await browser.context.newPage();
  try {
    await other.goto(own.url);
    await waitForPrompt(other);
    await other.evaluate(() => navigator.serviceWorker.ready);
    await browser.context.setOffline(true);
    await other.reload();
    await waitForPrompt(other);
    assert.ok(await other.evaluate(() => window.torix5.files().includes('isa.cm')));
    await browser.context.setOffline(false);

    // A new build: its service worker waits, the page offers it, Reload takes it.
    const sw = path.join(copy, 'sw.js');
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/"version":"[0-9a-f]+"/, '"version":"0000000000000000"'));
    await other.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
    await other.waitForSelector('#update:not([hidden])', { timeout: 30000 });
    await Promise.all([other.waitForEvent('load'), other.click('#reload')]);
    await waitForPrompt(other);
    const kept = await other.evaluate(() => caches.keys());
    assert.deepStrictEqual(kept, ['torix5-0000000000000000'], 'only the new build\'s files are kept');
  } finally {
    await browser.context.setOffline(false);
    await other.close();
    own.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }
});
