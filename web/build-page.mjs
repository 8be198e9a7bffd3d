// Builds the page's static files into the web edition's folder (the
// program's module, torix5-page.js, is built beside them by scripts/web):
//
//   node web/build-page.mjs OUT
//
//   page.js, page.css  the page's modules (web/page/main.js and what it
//                      imports, npm packages included) bundled by esbuild,
//                      with their styles
//   worker.js          the worker (web/page/worker.js), bundled
//   index.html, datapath.css
//   examples/          the folder's starting files, listed in files.json
//   docs/, manuals.json  the manuals
//
// Everything the page uses comes from this folder: nothing is fetched from
// elsewhere at run time.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const web = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(web, '..');
const out = path.resolve(process.argv[2] || path.join(root, 'build-web'));
fs.mkdirSync(out, { recursive: true });

// The page's scripts. The page is an ES module (the data-path view finds its
// style sheet beside it through import.meta.url); the worker a classic
// script, since it loads the program's module with importScripts.
const common = {
  bundle: true, minify: true, sourcemap: 'linked', target: ['es2020'], logLevel: 'warning', absWorkingDir: web,
};
await esbuild.build({ ...common, entryPoints: { page: 'page/main.js' }, format: 'esm', outdir: out });
await esbuild.build({ ...common, entryPoints: { worker: 'page/worker.js' }, format: 'iife', outdir: out });

for (const name of ['index.html', 'datapath.css']) fs.copyFileSync(path.join(web, name), path.join(out, name));
// What earlier builds put here and this one no longer does.
for (const name of ['xterm.js', 'xterm.css', 'style.css', 'datapath.js', 'datapath-mount.js']) {
  fs.rmSync(path.join(out, name), { force: true });
}

// The starting files: the examples' microprogram, the demo programs and the
// card deck.
const examples = path.join(out, 'examples');
fs.rmSync(examples, { recursive: true, force: true });
fs.mkdirSync(examples);
const starting = [path.join('examples', 'isa', 'isa.cm')];
for (const demo of fs.readdirSync(path.join(root, 'examples')).sort()) {
  const dir = path.join('examples', demo);
  if (!fs.statSync(path.join(root, dir)).isDirectory()) continue;
  for (const name of fs.readdirSync(path.join(root, dir)).sort()) {
    if (name.endsWith('.mm') || name === 'KOBU.CRD') starting.push(path.join(dir, name));
  }
}
const names = [];
for (const file of starting) {
  if (!fs.existsSync(path.join(root, file))) continue;
  fs.copyFileSync(path.join(root, file), path.join(examples, path.basename(file)));
  names.push(path.basename(file));
}
fs.writeFileSync(path.join(examples, 'files.json'), JSON.stringify(names) + '\n');

// The manuals: docs/*.md, each with the title of its first heading.
const docs = path.join(out, 'docs');
fs.rmSync(docs, { recursive: true, force: true });
fs.rmSync(path.join(out, 'manuals.json'), { force: true });
const manuals = fs.readdirSync(path.join(root, 'docs')).filter((name) => name.endsWith('.md')).sort();
if (manuals.length > 0) {
  fs.mkdirSync(docs);
  const entries = [];
  for (const name of manuals) {
    const text = fs.readFileSync(path.join(root, 'docs', name), 'utf8');
    fs.writeFileSync(path.join(docs, name), text);
    const heading = /^# (.*)$/m.exec(text);
    entries.push({ href: `docs/${name}`, title: heading ? heading[1] : path.basename(name, '.md') });
  }
  fs.writeFileSync(path.join(out, 'manuals.json'), JSON.stringify(entries) + '\n');
}
