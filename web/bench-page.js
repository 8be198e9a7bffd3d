// Measures the page's speed on the ALU loop of bench/ (bench/alu_loop.cm,
// 50135043 steps): the R command without a step limit, typed at the page's
// terminal in headless chromium, timed from the line that starts the run to
// the run's closing line. Prints steps per second. Needs build-web/ built.
// With build/torix5 built and script(1) installed, each run of the page is
// followed by the same run of the native program on a terminal (a
// pseudo-terminal made by script), so that the two are timed in the same
// minutes; the page's share of native is the median of the pairs' ratios.
//   node web/bench-page.js              (the data-path view shown, as on a first visit)
//   VIEW=hidden node web/bench-page.js  (the view hidden)
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const harness = require('./tests/harness.js');

const root = path.resolve(__dirname, '..');
const site = path.join(root, 'build-web');
const steps = 50135043;
const native = path.join(root, 'build', 'torix5');

// The native program's R of the same loop on a terminal: seconds, or null
// when it cannot be run here.
function nativeRun() {
  if (!fs.existsSync(native) || spawnSync('script', ['--version']).status !== 0) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-bench-page-'));
  try {
    fs.copyFileSync(path.join(root, 'bench', 'alu_loop.cm'), path.join(dir, 'alu_loop.cm'));
    fs.writeFileSync(path.join(dir, 'session.txt'), 'L\nalu_loop.cm\nY\nR\n0\n-12345\nE\n');
    const started = process.hrtime.bigint();
    const result = spawnSync('script', ['-qec', `'${native}' <session.txt`, '/dev/null'], { cwd: dir, maxBuffer: 1 << 26 });
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    if (result.status !== 0 || !/STEPS USED/.test(result.stdout.toString())) throw new Error('the native run did not end as expected');
    return seconds;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

(async () => {
  const server = await harness.serve(site);
  const browser = await harness.launch();
  const page = await browser.firstPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.torix5 && window.torix5.waits() > 0);
  // VIEW=hidden: the data-path view hidden (the program makes no pictures).
  if (process.env.VIEW === 'hidden') await page.click('#datapath-toggle');
  console.log(`page: the data-path view ${await page.isVisible('#datapath') ? 'shown' : 'hidden'}`);
  const image = fs.readFileSync(path.join(root, 'bench', 'alu_loop.cm'));
  await page.evaluate((bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], 'alu_loop.cm'));
    document.getElementById('files-panel').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [...image]);
  await page.waitForSelector('#files li[data-name="alu_loop.cm"]');
  const typeAndWait = async (line) => {
    const n = await page.evaluate(() => window.torix5.waits());
    await page.evaluate((text) => window.torix5.typeLine(text), line);
    await page.waitForFunction((k) => window.torix5.waits() > k, n, { timeout: 600000 });
  };
  for (const line of ['L', 'alu_loop.cm', 'Y', 'R', '0']) await typeAndWait(line);
  const runs = Number(process.env.RUNS || 3);
  const rates = [];
  const shares = [];
  for (let i = 0; i < runs; ++i) {
    const seconds = await page.evaluate(() => new Promise((resolve) => {
      const waits = window.torix5.waits();
      const started = performance.now();
      window.torix5.typeLine('-12345');
      const poll = () => (window.torix5.waits() > waits ? resolve((performance.now() - started) / 1000) : setTimeout(poll, 1));
      poll();
    }));
    rates.push(steps / seconds);
    const nativeSeconds = nativeRun();
    const versus = nativeSeconds === null ? '' :
      `; native on a terminal ${(steps / nativeSeconds / 1e6).toFixed(1)} M steps/s, page/native ${(nativeSeconds / seconds).toFixed(3)}`;
    if (nativeSeconds !== null) shares.push(nativeSeconds / seconds);
    console.log(`page: ${steps} steps in ${seconds.toFixed(3)} s: ${(steps / seconds / 1e6).toFixed(1)} M steps/s${versus}`);
    for (const line of ['R', '0']) await typeAndWait(line);
  }
  const screen = await page.evaluate(() => window.torix5.screen());
  if (!/STEPS USED/.test(screen)) throw new Error('the run did not end as expected');
  rates.sort((a, b) => a - b);
  console.log(`page: median ${(rates[Math.floor(rates.length / 2)] / 1e6).toFixed(1)} M steps/s`);
  if (shares.length > 0) {
    shares.sort((a, b) => a - b);
    console.log(`page/native: median ${shares[Math.floor(shares.length / 2)].toFixed(3)}`);
  }
  await browser.close();
  server.close();
})().catch((error) => { console.error(error); process.exit(1); });
