// The page of the TORIX-5 web edition: a terminal on the simulator's
// console, the simulator's working folder (kept in the browser), its
// printer, the data-path view, the Stop button and the display settings.
// The simulator itself runs in a Worker (worker.js); the page passes bytes
// and files to and fro.
//
// This file only puts the page together. Each part is a module of its own
// and gets what it needs from `page`: the folder, the program (the worker
// link), the terminal and `api` (window.torix5). A new panel is a module
// exporting mount(page), called below in the order of the page.
import '@xterm/xterm/css/xterm.css';
import '../style.css';
// The workbench's layout and the editor's looks: in page.css, drawn with the
// page, though the editor's script comes later.
import './editor.css';
import { createTerminal } from './terminal.js';
import { createFolder, fetchStartingFiles } from './folder.js';
import { createProgram } from './program.js';
import { mountFilesPanel } from './files-panel.js';
import { mountPrinterPanel } from './printer-panel.js';
import { mountChecksPanel } from './checks-panel.js';
import { mountPanes } from './panes.js';
import { applyKeptSettings, mountSettings } from './settings.js';
import { mountLineField } from './line-field.js';
import { registerOffline } from './offline.js';
import { mountWorkspacesPanel } from './workspaces-panel.js';
import { mountSharePanel } from './share-panel.js';
import { mountExercisePanel } from './exercise-panel.js';
import { notice } from './notice.js';

const terminal = createTerminal(document.getElementById('terminal'), applyKeptSettings());
const folder = createFolder();
const program = createProgram({ folder, terminal });
terminal.on({
  line: (text) => program.sendLine(text),
  interrupt: () => program.interrupt(),
  endInput: () => program.endInput(),
  historyChanged: (lines) => folder.keepHistory(lines),
});
document.getElementById('stop').addEventListener('click', () => { program.interrupt(); terminal.focus(); });

// For scripts of the page (the data-path view, tests); web/README.md
// describes it.
const api = {
  typeLine: (text) => terminal.typeLine(text),
  stop: () => program.interrupt(),
  screen: () => terminal.screen(),
  waits: () => program.waits(),
  files: () => folder.names(),
  file: (name) => folder.get(name),
  atPrompt: () => program.atPrompt(),
  showView: (shown) => program.showView(shown),
  workspaces: () => folder.workspaces().map((w) => ({ ...w, current: w.id === folder.current()?.id })),
  assemble: (args) => program.assemble(args),
  asmLanguage: () => program.asmLanguage(),
  wantSources: (wanted) => program.wantSources(wanted),
};
window.torix5 = api;

const page = { folder, program, terminal, api };

// The page is put together in several tasks instead of one, so that no
// single one keeps the browser from answering for long: the terminal above
// (what a student sees first and types at), then the panels, then the
// program. A task of its own is one started by a timer.
const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });

// The editor (CodeMirror and the assembler's language, most of the page's
// script) is a chunk of its own, mounted when it has come, so the terminal
// is drawn and answers without waiting for it. Each of CodeMirror's
// packages builds its style sheets when it is first run, tens of
// milliseconds in all: they are run one package to a task, before the
// editor's own module, which then finds them ready.
async function loadEditor() {
  for (const load of [
    () => import('@codemirror/view'),
    () => import('@codemirror/language'),
    () => import('@codemirror/autocomplete'),
    () => import('@codemirror/lint'),
    () => import('@codemirror/search'),
  ]) {
    await load();
    await nextTask();
  }
  return import('./editor.js');
}

(async () => {
  // The starting files are fetched at once, beside the panels' tasks.
  const starting = fetchStartingFiles().catch((e) => {
    notice('The starting files could not be fetched: ' + e.message);
    return [];
  });
  await nextTask();
  mountSettings(page);
  mountExercisePanel(page);
  mountWorkspacesPanel(page);
  mountFilesPanel(page);
  mountChecksPanel(page);
  await nextTask();
  mountPrinterPanel(page);
  mountLineField(page);
  mountPanes(page);
  const share = mountSharePanel(page);

  // Another workspace: a new session on its files, with its own history of
  // typed lines.
  let started = false;
  folder.onChange(({ origin }) => {
    if (origin !== 'load' || !started) return;
    program.restart(`Workspace \u201C${folder.current().name}\u201D: a new session`);
    folder.loadHistory().then((lines) => terminal.setHistory(lines));
  });

  loadEditor().then(({ mountEditor }) => {
    page.editor = mountEditor(page);
    api.editor = page.editor;
  }).catch((e) => notice('The editor could not be loaded: ' + e.message));

  // The program starts as soon as the folder is there; the data-path view
  // is drawn in a task of its own after that.
  await folder.load(await starting);
  terminal.setHistory(await folder.loadHistory());
  program.start();
  started = true;
  share.openFromAddress();
  const { mountView } = await import('./view.js');
  mountView(page);
})();
registerOffline();
