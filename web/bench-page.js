// Measures the page's speed on the ALU loop of bench/ (bench/alu_loop.cm,
// 50135043 steps): the R command without a step limit, typed at the page's
// terminal in headless chromium, timed from the line that starts the run to
// the run's closing line. Prints steps per second. Needs build-web/ built.
//   node web/bench-page.js              (the data-path view shown, as on a first visit)
//   VIEW=hidden node web/bench-page.js  (the view hidden)
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./tests/harness.js');

const root = path.resolve(__dirname, '..');
const site = path.join(root, 'build-web');
const steps = 50135043;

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
  for (let i = 0; i < runs; ++i) {
    const seconds = await page.evaluate(() => new Promise((resolve) => {
      const waits = window.torix5.waits();
      const started = performance.now();
      window.torix5.typeLine('-12345');
      const poll = () => (window.torix5.waits() > waits ? resolve((performance.now() - started) / 1000) : setTimeout(poll, 1));
      poll();
    }));
    rates.push(steps / seconds);
    console.log(`page: ${steps} steps in ${seconds.toFixed(3)} s: ${(steps / seconds / 1e6).toFixed(1)} M steps/s`);
    for (const line of ['R', '0']) await typeAndWait(line);
  }
  const screen = await page.evaluate(() => window.torix5.screen());
  if (!/STEPS USED/.test(screen)) throw new Error('the run did not end as expected');
  rates.sort((a, b) => a - b);
  console.log(`page: median ${(rates[Math.floor(rates.length / 2)] / 1e6).toFixed(1)} M steps/s`);
  await browser.close();
  server.close();
})().catch((error) => { console.error(error); process.exit(1); });
