// What every browser test of the web edition (web/tests/*.test.js, the
// data-path view's test in web/datapath-test/, web/bench-page.js) starts
// from: a static file server on 127.0.0.1, as any static web host would
// serve a folder, and Debian's chromium, headless, driven by playwright-core,
// with a fresh profile of its own and nothing that would reach the network.
'use strict';
const http = require('node:http');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');

const browserPath = process.env.TORIX5_CHROMIUM || '/usr/bin/chromium';
// Headless chromium still builds the browser's own window furniture: every
// new window (each context) loads the address bar's drop-down, two WebUI
// pages of its own renderer, which a test never shows. Turned off, a launch
// and its first page take a quarter to a third less processor time.
const chromiumArgs = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,PreloadTopChromeWebUI'];

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.map': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

// Serves the folder `site` on a free port of 127.0.0.1; `mounts` maps URL
// prefixes ('/recorded/') to other folders. Resolves with the server, whose
// `url` is its address with a closing slash.
function serve(site, mounts = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let pathname = decodeURIComponent(url.pathname);
    let base = site;
    for (const [prefix, folder] of Object.entries(mounts)) {
      if (pathname.startsWith(prefix)) { base = folder; pathname = pathname.slice(prefix.length - 1); break; }
    }
    base = path.resolve(base);
    let file = path.normalize(path.join(base, pathname));
    if (file !== base && !file.startsWith(base + path.sep)) { response.writeHead(403); response.end(); return; }
    if (pathname.endsWith('/')) file = path.join(file, 'index.html');
    fs.readFile(file, (error, data) => {
      if (error) { response.writeHead(404); response.end(); return; }
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
}

// Launches chromium with a fresh profile (removed by close()). `options` go
// to playwright's persistent context (viewport, acceptDownloads, ...);
// downloads land in the returned `downloads` folder. `pageErrors` collects
// the uncaught errors of every page of the context.
async function launch(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-chromium-'));
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-downloads-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath, headless: true, args: chromiumArgs, downloadsPath: downloads, ...options,
  });
  const pageErrors = [];
  const watch = (page) => page.on('pageerror', (error) => pageErrors.push(String(error)));
  context.pages().forEach(watch);
  context.on('page', watch);
  return {
    context,
    downloads,
    pageErrors,
    // The context's first page (a persistent context opens with one).
    firstPage: async () => context.pages()[0] || context.newPage(),
    async close() {
      await context.close().catch(() => {});
      for (const dir of [profile, downloads]) fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Launches chromium for a test that needs several first visits of the page:
// each `browser.newContext()` of it starts with empty storage of its own
// (playwright gives the browser a fresh profile and removes it on close()).
function launchBrowser() {
  return chromium.launch({ executablePath: browserPath, headless: true, args: chromiumArgs });
}

// The usual start of a page test: the site served, chromium launched with
// `options`, its first page at the site and the console at ">>". close()
// ends both.
async function openAtPrompt(site, options = {}) {
  const server = await serve(site);
  const browser = await launch(options);
  const page = await browser.firstPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.torix5 && window.torix5.atPrompt(), null, { timeout: 60000 });
  return {
    server, browser, page, pageErrors: browser.pageErrors,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

module.exports = { serve, launch, launchBrowser, openAtPrompt, browserPath };
