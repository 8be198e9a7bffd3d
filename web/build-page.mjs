// Builds the page's static files into the web edition's folder (the
// program's module, torix5-page.js, is built beside them by scripts/web):
//
//   node web/build-page.mjs OUT
//
//   page.js, page.css  the page's modules (web/page/main.js and what it
//                      imports, npm packages included) bundled by esbuild,
//                      with their styles
//   worker.js          the worker (web/page/worker.js), bundled
//   check-worker.js    the checks' worker (web/page/check-worker.js), bundled
//   index.html (with the manuals' links), datapath.css, icon.svg,
//   manifest.webmanifest
//   examples/          the folder's starting files, listed in files.json
//   manuals/           the manuals as HTML pages (markdown-it), their links
//                      between each other kept, with the examples' files;
//                      manuals.json lists them
//   sw.js              the service worker, with the list of these files
//
// Everything the page uses comes from this folder: nothing is fetched from
// elsewhere at run time.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import crypto from 'node:crypto';
import * as esbuild from 'esbuild';
import MarkdownIt from 'markdown-it';

const web = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(web, '..');
const out = path.resolve(process.argv[2] || path.join(root, 'build-web'));
fs.mkdirSync(out, { recursive: true });

// The page's scripts. The page is an ES module (the data-path view finds its
// style sheet beside it through import.meta.url); the worker a classic
// script, since it loads the program's module with importScripts (and so the
// checks' worker, which loads the checker's).
const common = {
  bundle: true, minify: true, sourcemap: 'linked', target: ['es2020'], logLevel: 'warning', absWorkingDir: web,
};
// What the page needs later (the data-path view, the editor) is split into chunks of
// its own, loaded by import() once the console is up.
for (const name of fs.readdirSync(out)) if (/^chunk-.*\.js(\.map)?$/.test(name)) fs.rmSync(path.join(out, name));
await esbuild.build({
  ...common, entryPoints: { page: 'page/main.js' }, format: 'esm', splitting: true, chunkNames: 'chunk-[hash]', outdir: out,
});
await esbuild.build({
  ...common, entryPoints: { worker: 'page/worker.js', 'check-worker': 'page/check-worker.js' }, format: 'iife', outdir: out,
});
// The manuals' style and the script that gives them the page's settings.
await esbuild.build({ ...common, entryPoints: { manual: 'manual.css' }, outdir: out });
await esbuild.build({ ...common, entryPoints: { manual: 'page/manual-settings.js' }, format: 'iife', outdir: out });

for (const name of ['datapath.css', 'icon.svg', 'manifest.webmanifest']) {
  fs.copyFileSync(path.join(web, name), path.join(out, name));
}
// What earlier builds put here and this one no longer does.
for (const name of ['xterm.js', 'xterm.css', 'style.css', 'datapath.js', 'datapath-mount.js', 'docs']) {
  fs.rmSync(path.join(out, name), { recursive: true, force: true });
}

// The starting files: the examples' microprogram, the demo programs, their
// sources and the card deck.
const examples = path.join(out, 'examples');
fs.rmSync(examples, { recursive: true, force: true });
fs.mkdirSync(examples);
const starting = [path.join('examples', 'isa', 'isa.cm')];
for (const demo of fs.readdirSync(path.join(root, 'examples')).sort()) {
  const dir = path.join('examples', demo);
  if (!fs.statSync(path.join(root, dir)).isDirectory()) continue;
  for (const name of fs.readdirSync(path.join(root, dir)).sort()) {
    if (name.endsWith('.mm') || name.endsWith('.asm') || name === 'KOBU.CRD') starting.push(path.join(dir, name));
  }
}
const names = [];
for (const file of starting) {
  if (!fs.existsSync(path.join(root, file))) continue;
  fs.copyFileSync(path.join(root, file), path.join(examples, path.basename(file)));
  names.push(path.basename(file));
}
fs.writeFileSync(path.join(examples, 'files.json'), JSON.stringify(names) + '\n');

// ---- the manuals --------------------------------------------------------------
// Each guide becomes an HTML page at the same place under manuals/ as its
// Markdown file has in the source tree, so the relative links between them
// stay as written, with .md turned into .html. Raw HTML in the Markdown is
// shown as text, not taken as markup.
// Each with the short name the page's header gives it.
const guideNames = {
  'docs/operator.md': 'Operator\'s guide', 'docs/machine.md': 'Machine reference', 'asm/README.md': 'Microassembler',
  'examples/isa/ISA.md': 'Instruction set of the examples', 'docs/checks.md': 'Checks', 'docs/performance.md': 'Performance',
};
const guides = Object.keys(guideNames).filter((file) => fs.existsSync(path.join(root, file)));
const manualsDir = path.join(out, 'manuals');
fs.rmSync(manualsDir, { recursive: true, force: true });
fs.rmSync(path.join(out, 'manuals.json'), { force: true });

// The examples' files, linked from the examples' page.
const exampleFiles = [];
for (const demo of fs.readdirSync(path.join(root, 'examples')).sort()) {
  const dir = path.join('examples', demo);
  if (!fs.statSync(path.join(root, dir)).isDirectory()) continue;
  for (const name of fs.readdirSync(path.join(root, dir)).sort()) {
    if (!name.endsWith('.md')) exampleFiles.push(path.join(dir, name).split(path.sep).join('/'));
  }
}

// The anchors of headings as the usual Markdown hosts make them: lower
// case, punctuation left out, blanks as hyphens, a number after repeats.
function slugger() {
  const seen = new Map();
  return (text) => {
    const base = text.toLowerCase().trim().replace(/[^\p{L}\p{N}\s_-]/gu, '').replace(/\s/g, '-');
    const n = seen.get(base) || 0;
    seen.set(base, n + 1);
    return n === 0 ? base : `${base}-${n}`;
  };
}

const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]));
const builtPages = new Set(guides.map((file) => file.replace(/\.md$/, '.html')));
const kept = new Set(exampleFiles);
const brokenLinks = [];

// `file` is where the page's Markdown stands in the source tree.
function renderGuide(file, markdown, title, nav) {
  const md = new MarkdownIt({ html: false, linkify: false, typographer: false });
  const slug = slugger();
  md.core.ruler.push('heading_anchors', (state) => {
    state.tokens.forEach((token, i) => {
      if (token.type === 'heading_open') token.attrSet('id', slug(state.tokens[i + 1].content));
    });
  });
  const here = path.posix.dirname(file);
  const defaultLink = md.renderer.rules.link_open || ((tokens, i, options, env, self) => self.renderToken(tokens, i, options));
  md.renderer.rules.link_open = (tokens, i, options, env, self) => {
    const href = tokens[i].attrGet('href') || '';
    if (!/^[a-z][a-z0-9+.-]*:/i.test(href) && !href.startsWith('#') && !href.startsWith('/')) {
      const [target, anchor] = href.split('#');
      const resolved = path.posix.normalize(path.posix.join(here, target));
      const page = resolved.replace(/\.md$/, '.html');
      if (builtPages.has(page)) tokens[i].attrSet('href', path.posix.relative(here, page) + (anchor ? `#${anchor}` : ''));
      else if (!kept.has(resolved)) brokenLinks.push(`${file}: ${href}`);
    }
    return defaultLink(tokens, i, options, env, self);
  };
  const body = md.render(markdown);
  const up = path.posix.relative(here, '.') || '.';
  const links = nav.map((entry) => `<a href="${escapeHtml(path.posix.relative(here, entry.page))}"${entry.page === file.replace(/\.md$/, '.html') ? ' aria-current="page"' : ''}>${escapeHtml(entry.title)}</a>`);
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<link rel="icon" href="${up}/../icon.svg" type="image/svg+xml">
<link rel="stylesheet" href="${up}/../manual.css">
<script src="${up}/../manual.js"></script>
</head>
<body>
<header class="manual-bar"><a href="${up}/../index.html">The simulator</a>
<nav aria-label="Manuals">${links.join(' ')}</nav></header>
<main class="manual">
${body}</main>
</body>
</html>
`;
}

const titleOf = (file) => {
  const heading = /^# (.*)$/m.exec(fs.readFileSync(path.join(root, file), 'utf8'));
  return heading ? heading[1] : path.basename(file, '.md');
};
const nav = guides.map((file) => ({ page: file.replace(/\.md$/, '.html'), title: guideNames[file] }));
const examplesPage = 'examples/index.html';
nav.push({ page: examplesPage, title: 'Examples' });
for (const file of guides) {
  const target = path.join(manualsDir, file.replace(/\.md$/, '.html'));
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, renderGuide(file, fs.readFileSync(path.join(root, file), 'utf8'), titleOf(file), nav));
}
// The examples' page: every demo's files, as they are in the source tree.
for (const file of exampleFiles) {
  const target = path.join(manualsDir, file);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.copyFileSync(path.join(root, file), target);
}
{
  let text = '# The examples\' files\n\nEach demo\'s source, its assembled image, its console session and what it prints';
  text += ' (see [the instruction set](isa/ISA.md) for what the programs use).\n';
  let demo = '';
  for (const file of exampleFiles) {
    const dir = file.split('/')[1];
    if (dir !== demo) { demo = dir; text += `\n## ${demo}\n\n`; }
    text += `- [${path.posix.basename(file)}](${file.slice('examples/'.length)})\n`;
  }
  fs.writeFileSync(path.join(manualsDir, examplesPage), renderGuide('examples/index.md', text, 'The examples\' files', nav));
}
// The page's header links the manuals from the start (nothing to fetch,
// nothing that moves the page when it comes).
const header = nav.map((entry) => `<a href="manuals/${escapeHtml(entry.page)}" target="_blank" rel="noopener">${escapeHtml(entry.title)}</a>`);
const index = fs.readFileSync(path.join(web, 'index.html'), 'utf8');
if (!index.includes('<nav id="manuals" aria-label="Manuals"></nav>')) throw new Error('index.html has no place for the manuals');
fs.writeFileSync(path.join(out, 'index.html'),
  index.replace('<nav id="manuals" aria-label="Manuals"></nav>', `<nav id="manuals" aria-label="Manuals">${header.join('\n')}</nav>`));
fs.writeFileSync(path.join(out, 'manuals.json'),
  JSON.stringify(nav.map((entry) => ({ href: `manuals/${entry.page}`, title: entry.title }))) + '\n');
for (const link of brokenLinks) console.warn(`build-page: a link leads outside the build: ${link}`);

// ---- the service worker ----------------------------------------------------------
// Its list: every file of the folder the page or the manuals may ask for
// (not the source maps, nor the node programs, which the page never loads:
// 1.3 MB that a first visit would fetch for nothing); its version: their
// contents, so any change of the build makes a new worker.
const nodePrograms = new Set(['torix5.js', 'torix5-asm.js', 'torix5-check.js']);
const files = [];
(function walk(dir) {
  for (const entry of fs.readdirSync(path.join(out, dir), { withFileTypes: true })) {
    const name = dir ? `${dir}/${entry.name}` : entry.name;
    // (screens/ holds the page tests' screenshots, no part of the page.)
    if (entry.isDirectory()) { if (name !== 'screens') walk(name); }
    else if (!name.endsWith('.map') && !nodePrograms.has(name) && name !== 'sw.js') files.push(name);
  }
})('');
files.sort();
const hash = crypto.createHash('sha256');
for (const name of files) hash.update(name).update('\0').update(fs.readFileSync(path.join(out, name)));
const build = { version: hash.digest('hex').slice(0, 16), files: ['./', ...files] };
fs.writeFileSync(path.join(out, 'sw.js'),
  `const build = ${JSON.stringify(build)};\n${fs.readFileSync(path.join(web, 'page', 'service-worker.js'), 'utf8')}`);
