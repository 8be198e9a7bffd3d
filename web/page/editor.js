// The editor panel: the folder's text files in tabs (CodeMirror), saved into
// the folder, the microassembler run on them in the worker with its messages
// on their lines, and the microprogram in CM followed on its source lines.
//
// - Open: any file of the folder; each open file is a tab, marked while it
//   has changes not saved. Save (Ctrl-S) writes it into the folder, which
//   keeps it in the browser and gives it to the program.
// - Assemble (Ctrl-Enter): saves, then runs torix5-asm NAME -o BASE.cm (or
//   BASE.mm for a main-memory source) -l BASE.lst, exactly as the native
//   program; its messages mark their lines (gutter, underline, the message
//   on hover) and fill the list under the editor, which jumps to a line.
//   Assemble and load (Ctrl-Shift-Enter) then types the L dialog at the
//   console, only at its ">>" prompt.
// - Whenever the console waits at ">>", the tab of a source whose words are
//   all in CM (cm-sources from the worker) marks the line of CMAR and the
//   lines of the break points. A click in the break-point gutter (or F9 on
//   the cursor's line) sets or clears a break point there by typing the B
//   dialog at ">>". A source edited since it was assembled says so, and marks
//   nothing until it is assembled again.
// - When the last run stopped with an error (the console's message names no
//   address), the line of the microinstruction that reported it is marked
//   too, and the status line says which error and where.
// - New file asks for a name and opens an empty file of that name, put into
//   the folder at once.
import { EditorState, StateEffect, StateField, RangeSet } from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection,
  gutter, GutterMarker, Decoration,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { autocompletion, completionKeymap } from '@codemirror/autocomplete';
import { lintGutter, setDiagnostics } from '@codemirror/lint';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { asmLanguage, asmCompletion, asmHighlighting } from './asm-language.js';
import { folderName } from './folder.js';

// ---- the bytes of a file as text, and back --------------------------------
// A file that is valid UTF-8 is edited as such; any other as Latin-1, one
// character per byte, so that saving it unchanged gives the same bytes.
const utf8 = new TextDecoder('utf-8', { fatal: true });
function decode(bytes) {
  try { return { text: utf8.decode(bytes), encoding: 'utf-8' }; } catch (e) { /* not UTF-8 */ }
  let text = '';
  for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  return { text, encoding: 'latin1' };
}
function encode(text, encoding) {
  if (encoding === 'utf-8') return new TextEncoder().encode(text);
  const out = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code < 0x100) out.push(code);
    else out.push(...new TextEncoder().encode(ch));
  }
  return new Uint8Array(out);
}

// The files the Open list offers: text, not the machine's device files.
function isTextFile(bytes) {
  const limit = Math.min(bytes.length, 4096);
  for (let i = 0; i < limit; ++i) if (bytes[i] === 0) return false;
  return true;
}

// ---- marks of the microprogram in CM ----------------------------------------
// { cmar: line or 0, breaks: Set of lines, stopped: {line, message} or null }
const setMarks = StateEffect.define();
const noMarks = { cmar: 0, breaks: new Set(), stopped: null };
const marksField = StateField.define({
  create: () => noMarks,
  update(marks, tr) {
    for (const effect of tr.effects) if (effect.is(setMarks)) return effect.value;
    return tr.docChanged ? noMarks : marks;
  },
});

// A gutter mark: one symbol in a span of the given class, with a title when
// it has something to say (the error that stopped a run).
class SymbolMarker extends GutterMarker {
  constructor(className, symbol, title = '') { super(); Object.assign(this, { className, symbol, title }); }
  eq(other) { return other.className === this.className && other.symbol === this.symbol && other.title === this.title; }
  toDOM() {
    const mark = document.createElement('span');
    mark.className = this.className;
    mark.textContent = this.symbol;
    if (this.title) mark.title = this.title;
    return mark;
  }
}
const breakMarker = new SymbolMarker('cm-asm-break-dot', '\u25CF');
const cmarMarker = new SymbolMarker('cm-asm-cmar-arrow', '\u25B6');
const cmarLine = Decoration.line({ class: 'cm-asm-cmar-line' });
const stoppedLine = Decoration.line({ class: 'cm-asm-stopped-line' });
const breakLine = Decoration.line({ class: 'cm-asm-break-line' });

const lineDecorations = EditorView.decorations.compute([marksField], (state) => {
  const marks = state.field(marksField);
  const ranges = [];
  const add = (lineNumber, decoration) => {
    if (lineNumber >= 1 && lineNumber <= state.doc.lines) ranges.push(decoration.range(state.doc.line(lineNumber).from));
  };
  for (const line of marks.breaks) add(line, breakLine);
  add(marks.cmar, cmarLine);
  if (marks.stopped) add(marks.stopped.line, stoppedLine);
  return Decoration.set(ranges, true);
});

// The gutter of break points and CMAR; `onClick(lineNumber)` toggles.
function markGutter(onClick) {
  return gutter({
    class: 'cm-asm-marks',
    markers(view) {
      const marks = view.state.field(marksField);
      const ranges = [];
      const doc = view.state.doc;
      const stopAt = marks.stopped ? marks.stopped.line : 0;
      const lines = new Set([...marks.breaks, marks.cmar, stopAt].filter((n) => n >= 1 && n <= doc.lines));
      for (const n of [...lines].sort((a, b) => a - b)) {
        if (marks.breaks.has(n)) ranges.push(breakMarker.range(doc.line(n).from));
        if (n === stopAt) ranges.push(new SymbolMarker('cm-asm-stopped-mark', '\u2716', marks.stopped.message).range(doc.line(n).from));
        if (n === marks.cmar) ranges.push(cmarMarker.range(doc.line(n).from));
      }
      return RangeSet.of(ranges, true);
    },
    initialSpacer: () => breakMarker,
    domEventHandlers: {
      mousedown(view, line) {
        onClick(view.state.doc.lineAt(line.from).number);
        return true;
      },
    },
  });
}

// ---- the panel ----------------------------------------------------------------

export function mountEditor({ folder, program, api }) {
  const panel = document.getElementById('editor-panel');
  panel.innerHTML = '';
  const element = (name, attributes = {}, text) => {
    const node = document.createElement(name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    return node;
  };

  const heading = element('h2', { id: 'editor-heading', class: 'hidden-heading' }, 'Editor');
  // The open files: a group of buttons, the shown one marked aria-current.
  const tabBar = element('div', { class: 'editor-tabs', role: 'group', 'aria-label': 'Open files' });
  const bar = element('div', { class: 'bar editor-bar' });
  const openList = element('select', { id: 'editor-open', 'aria-label': 'Open a file of the folder' });
  const saveButton = element('button', { type: 'button', id: 'editor-save', title: 'Save into the folder (Ctrl-S)' }, 'Save');
  const assembleButton = element('button', { type: 'button', id: 'editor-assemble', title: 'Assemble with torix5-asm (Ctrl-Enter)' }, 'Assemble');
  const loadButton = element('button', {
    type: 'button', id: 'editor-assemble-load',
    title: 'Assemble, then load the load file with L at the console\'s >> prompt (Ctrl-Shift-Enter)',
  }, 'Assemble and load');
  const newButton = element('button', { type: 'button', id: 'editor-new', title: 'A new empty file in the folder' }, 'New file');
  bar.append(newButton, openList, saveButton, assembleButton, loadButton);
  const host = element('div', { class: 'editor-host', id: 'editor-host' });
  const status = element('p', { class: 'editor-status', id: 'editor-status', role: 'status', 'aria-live': 'polite' });
  const problems = element('ul', { class: 'editor-problems', id: 'editor-problems', 'aria-label': 'The assembler\'s messages' });
  panel.append(heading, bar, tabBar, host, status, problems);

  const tabs = [];          // {name, state, saved (text, null when not in the folder), encoding, assembled, followed}
  let current = null;
  let words = null;         // the language's words, once the worker has sent them
  let cmSources = null;     // the last cm-sources
  let view = null;

  function extensions(tab) {
    const language = words ? [asmLanguage(words), asmHighlighting,
      autocompletion({ override: [asmCompletion(words)], activateOnTyping: true })] : [];
    return [
      lineNumbers(), markGutter((line) => toggleBreak(tab, line)), lintGutter(), highlightActiveLineGutter(),
      history(), drawSelection(), highlightActiveLine(), highlightSelectionMatches(),
      keymap.of([
        { key: 'Mod-s', run: () => { save(tab); return true; } },
        { key: 'Mod-Enter', run: () => { assemble(false); return true; } },
        { key: 'Shift-Mod-Enter', run: () => { assemble(true); return true; } },
        { key: 'F9', run: (v) => { toggleBreak(tab, v.state.doc.lineAt(v.state.selection.main.head).number); return true; } },
        ...completionKeymap, ...searchKeymap, ...historyKeymap, ...defaultKeymap, indentWithTab,
      ]),
      marksField, lineDecorations,
      // Focusable by Tab (Escape, then Tab, leaves it: Tab itself indents).
      EditorView.contentAttributes.of({ 'aria-label': `Text of ${tab.name}`, tabindex: '0' }),
      EditorView.updateListener.of((update) => { if (update.docChanged) changed(tab); }),
      ...language,
    ];
  }

  function textOf(tab) { return tab === current && view ? view.state.doc.toString() : tab.state.doc.toString(); }
  function isDirty(tab) { return tab.saved === null || textOf(tab) !== tab.saved; }

  function showTabs() {
    tabBar.textContent = '';
    for (const tab of tabs) {
      const selected = tab === current;
      const button = element('button', {
        type: 'button', class: 'editor-tab', 'data-name': tab.name, 'aria-current': String(selected),
      });
      const dirty = isDirty(tab);
      button.append(element('span', { class: 'editor-tab-name' }, tab.name));
      if (dirty) button.append(element('span', { class: 'editor-unsaved', title: 'Not saved', 'aria-label': 'not saved' }, '\u25CF'));
      button.addEventListener('click', () => select(tab));
      button.addEventListener('keydown', (event) => {
        const at = tabs.indexOf(tab);
        if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
          const next = tabs[(at + (event.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length];
          select(next);
          tabBar.querySelector(`[data-name="${CSS.escape(next.name)}"]`).focus();
          event.preventDefault();
        }
      });
      const close = element('button', { type: 'button', class: 'editor-close', title: `Close ${tab.name}`, 'aria-label': `Close ${tab.name}` }, '\u00D7');
      close.addEventListener('click', (event) => { event.stopPropagation(); closeTab(tab); });
      const wrap = element('span', { class: 'editor-tab-wrap' });
      wrap.append(button, close);
      tabBar.append(wrap);
    }
    saveButton.disabled = !current;
    assembleButton.disabled = !current;
    showLoadButton();
  }

  function showOpenList() {
    const names = folder.names().filter((name) => isTextFile(folder.get(name)));
    openList.textContent = '';
    openList.append(element('option', { value: '' }, 'Open\u2026'));
    for (const name of names) openList.append(element('option', { value: name }, name));
    openList.value = '';
  }
  openList.addEventListener('change', () => {
    if (openList.value) open(openList.value);
    openList.value = '';
  });

  function newState(tab, text) {
    return EditorState.create({ doc: text, extensions: extensions(tab) });
  }

  // Opens `name` of the folder (or shows its tab).
  function open(name) {
    let tab = tabs.find((t) => t.name === name);
    if (!tab) {
      const bytes = folder.get(name);
      if (!bytes) return null;
      const { text, encoding } = decode(bytes);
      tab = { name, saved: text, encoding, assembled: null, followed: null, problems: [] };
      tab.state = newState(tab, text);
      tabs.push(tab);
    }
    select(tab);
    return tab;
  }

  function select(tab) {
    if (current && view) current.state = view.state;
    current = tab;
    if (!view) {
      view = new EditorView({ state: tab.state, parent: host });
    } else {
      view.setState(tab.state);
    }
    showTabs();
    showProblems(tab);
    follow();
  }

  function closeTab(tab) {
    if (isDirty(tab) && !window.confirm(`${tab.name} has changes that are not saved. Close it anyway?`)) return;
    const at = tabs.indexOf(tab);
    tabs.splice(at, 1);
    if (tab === current) {
      current = null;
      if (tabs.length > 0) {
        select(tabs[Math.min(at, tabs.length - 1)]);
      } else {
        view.destroy();
        view = null;
        showProblems(null);
        setStatus('');
      }
    }
    showTabs();
  }

  function changed(tab) {
    showTabs();
    if (tab === current) follow();
  }

  function save(tab) {
    if (!tab) return;
    const text = textOf(tab);
    tab.saved = text;
    folder.put(tab.name, encode(text, tab.encoding), 'page');
    showTabs();
    showOpenList();
  }

  function setStatus(text) { status.textContent = text; }

  // New file: an empty file of the name asked for, put into the folder and
  // opened; a name the folder holds already just opens that file.
  function newFile(answer) {
    if (answer === null || answer === undefined) return null;
    const name = folderName(String(answer).trim());
    if (!name) { setStatus(`"${answer}" cannot be a file's name.`); return null; }
    if (folder.get(name)) {
      setStatus(`${name} is in the folder already: opened.`);
      return open(name);
    }
    folder.put(name, new Uint8Array(0), 'page');
    const tab = open(name);
    setStatus(`${name} is a new empty file in the folder.`);
    if (view) view.focus();
    return tab;
  }
  newButton.addEventListener('click', () => newFile(window.prompt('Name of the new file (microcode sources end in .asm):', 'new.asm')));

  // ---- the assembler ---------------------------------------------------------
  // Its messages about lines of the source, "NAME:LINE: PROBLEM", become
  // diagnostics; the part of the line a message quotes is underlined, or the
  // whole line.
  function diagnosticsOf(tab, messages, state) {
    const found = [];
    const prefix = tab.name + ':';
    for (const message of messages) {
      if (!message.startsWith(prefix)) continue;
      const match = /^(\d+): (.*)$/.exec(message.slice(prefix.length));
      if (!match) continue;
      const number = Number(match[1]);
      if (number < 1 || number > state.doc.lines) continue;
      const line = state.doc.line(number);
      let from = line.from + (line.text.length - line.text.trimStart().length);
      let to = line.to;
      const quoted = /'([^']+)'/.exec(match[2]);
      const at = quoted ? line.text.indexOf(quoted[1]) : -1;
      if (at >= 0) { from = line.from + at; to = from + quoted[1].length; }
      if (to <= from) to = Math.min(line.to, from + 1);
      found.push({ line: number, from, to, severity: 'error', message: match[2], source: 'torix5-asm' });
    }
    return found;
  }

  function showProblems(tab) {
    problems.textContent = '';
    if (!tab) return;
    for (const problem of tab.problems) {
      const item = element('li');
      const jump = element('button', { type: 'button', class: 'editor-problem', 'data-line': String(problem.line || '') },
        problem.line ? `${tab.name}:${problem.line}: ${problem.message}` : problem.message);
      if (problem.line) {
        jump.addEventListener('click', () => {
          if (current !== tab) select(tab);
          const line = view.state.doc.line(Math.min(problem.line, view.state.doc.lines));
          view.dispatch({ selection: { anchor: problem.from ?? line.from }, scrollIntoView: true });
          view.focus();
        });
      }
      item.append(jump);
      problems.append(item);
    }
  }

  let assembling = false;
  let assemblies = 0;       // assemblies ended, for scripts of the page
  async function assemble(andLoad) {
    const tab = current;
    if (!tab || assembling) return;
    assembling = true;
    try {
      save(tab);
      const text = tab.saved;
      const kind = await program.sourceKind(tab.name);
      if (kind < 0) { setStatus(`${tab.name} cannot be read from the folder.`); return; }
      const base = tab.name.replace(/\.[^.]*$/, '') || tab.name;
      const loadFile = `${base}.${kind === 1 ? 'mm' : 'cm'}`;
      const listing = `${base}.lst`;
      const result = await program.assemble([tab.name, '-o', loadFile, '-l', listing]);
      const messages = decode(result.err).text.split('\n').filter((line) => line !== '');
      const state = tab === current ? view.state : tab.state;
      const diagnostics = diagnosticsOf(tab, messages, state);
      // Messages that name no line of this source (a file that cannot be
      // written) are listed as they are.
      const onLines = new Set(diagnostics.map((d) => `${tab.name}:${d.line}: ${d.message}`));
      tab.problems = [...diagnostics, ...messages.filter((m) => !onLines.has(m)).map((message) => ({ message }))];
      const transaction = setDiagnostics(state, diagnostics);
      if (tab === current) view.dispatch(transaction); else tab.state = transaction.state;
      showProblems(tab);
      if (result.status !== 0) {
        setStatus(diagnostics.length > 0
          ? `${tab.name}: ${diagnostics.length} ${diagnostics.length === 1 ? 'problem' : 'problems'}; nothing was written.`
          : `torix5-asm stopped: ${messages.join(' ') || 'exit status ' + result.status}`);
        return;
      }
      tab.assembled = text;
      setStatus(`Assembled ${tab.name} into ${loadFile} and ${listing}.`);
      if (andLoad) load(loadFile);
    } finally {
      assembling = false;
      ++assemblies;
      follow();
    }
  }

  // Types a dialog's lines at ">>" as the operator would: each line when the
  // console asks for it, so the terminal shows a typed session. A dialog the
  // console ends early (a file it cannot read) leaves the rest untyped:
  // nothing is typed at a ">>" but the first line. Resolves to whether every
  // line was typed.
  async function typeDialog(lines) {
    if (!program.atPrompt()) return false;
    // Resolves to whether the console, having waited `waits` times, asks
    // for a line of the dialog (not at ">>") within ten seconds.
    const asked = (waits) => new Promise((resolve) => {
      const started = Date.now();
      const look = () => {
        if (program.waits() > waits) resolve(!program.atPrompt());
        else if (Date.now() - started > 10000) resolve(false);
        else setTimeout(look, 5);
      };
      look();
    });
    let waits = 0;
    for (let i = 0; i < lines.length; ++i) {
      if (i > 0 && !(await asked(waits))) return false;
      waits = program.waits();
      api.typeLine(lines[i]);
    }
    return true;
  }

  // Types the L dialog for `loadFile`, only at ">>".
  function load(loadFile) {
    if (!program.atPrompt()) {
      setStatus(`Assembled; the console is not at its >> prompt, so ${loadFile} was not loaded.`);
      return;
    }
    if ([...loadFile].length > 14) {
      setStatus(`Assembled; ${loadFile} is longer than the 14 characters of a file name the console reads: rename the source to load it.`);
      return;
    }
    typeDialog(['L', loadFile, 'Y']);
    setStatus(`Assembled ${current ? current.name : ''} and typed L ${loadFile} at the console.`);
  }

  function showLoadButton() {
    loadButton.disabled = !current || !program.atPrompt();
  }
  window.addEventListener('torix5-state', showLoadButton);
  saveButton.addEventListener('click', () => { save(current); if (view) view.focus(); });
  assembleButton.addEventListener('click', () => assemble(false));
  loadButton.addEventListener('click', () => assemble(true));

  // ---- following CM on the source lines ------------------------------------------
  // The current tab's marks from the last cm-sources: its lines only when
  // the tab's text is what is in CM.
  function follow() {
    if (!current || !view) return;
    const tab = current;
    const entry = cmSources && cmSources.sources.find((s) => s.name === tab.name);
    const dirty = isDirty(tab);
    let marks = noMarks;
    if (entry && !dirty) {
      tab.followed = tab.saved;
      const lineOf = new Map(entry.lines);
      const cmar = lineOf.get(parseInt(cmSources.cmar, 16)) || 0;
      const breaks = new Set(cmSources.breakPoints.map((a) => lineOf.get(parseInt(a, 16))).filter(Boolean));
      const stop = cmSources.stopped;
      const stopAt = stop && stop.address ? lineOf.get(parseInt(stop.address, 16)) || 0 : 0;
      let stopText = '';
      if (stop) {
        stopText = stopAt
          ? ` The run stopped with ERROR ${stop.error} at ${stop.address}, line ${stopAt}.`
          : ` The run stopped with ERROR ${stop.error}${stop.address ? ` at ${stop.address}, no word of it` : ', at a word the machine\'s state does not tell'}.`;
      }
      const stopped = stopAt ? { line: stopAt, message: `ERROR ${stop.error} at ${stop.address}` } : null;
      marks = { cmar, breaks, stopped };
      setStatus((cmar
        ? `${tab.name} is in CM: CMAR ${cmSources.cmar} is line ${cmar}.`
        : `${tab.name} is in CM; CMAR ${cmSources.cmar} is no word of it.`) + stopText);
    } else if ((entry && dirty) || (tab.followed !== null && textOf(tab) !== tab.followed)
      || (tab.assembled !== null && textOf(tab) !== tab.assembled)) {
      setStatus(`${tab.name} was edited since its last assembly: no line is marked until it is assembled and loaded again.`);
    } else if (/\.asm$/i.test(tab.name) && cmSources) {
      if (!/^Assembled/.test(status.textContent)) setStatus(`${tab.name} is not the microprogram in CM.`);
    }
    const before = view.state.field(marksField);
    const stoppedAs = (m) => (m.stopped ? `${m.stopped.line} ${m.stopped.message}` : '');
    if (before.cmar !== marks.cmar || stoppedAs(before) !== stoppedAs(marks)
      || before.breaks.size !== marks.breaks.size || [...marks.breaks].some((l) => !before.breaks.has(l))) {
      view.dispatch({ effects: setMarks.of(marks) });
    }
  }

  window.addEventListener('torix5-cm-sources', (event) => {
    cmSources = event.detail;
    follow();
  });

  // A click in the break-point gutter, or F9: sets or clears the break point
  // at the line's address by typing the B dialog, at ">>" only.
  function toggleBreak(tab, lineNumber) {
    const entry = cmSources && cmSources.sources.find((s) => s.name === tab.name);
    if (!entry || isDirty(tab)) {
      setStatus(`Break points go on the lines of the microprogram in CM; ${tab.name} is not (or was edited).`);
      return;
    }
    const pair = entry.lines.find(([, line]) => line === lineNumber);
    if (!pair) { setStatus(`Line ${lineNumber} places no microinstruction.`); return; }
    if (!program.atPrompt()) { setStatus('Break points are set at the console\'s >> prompt: wait for it.'); return; }
    const address = pair[0].toString(16).toUpperCase().padStart(3, '0');
    const isSet = cmSources.breakPoints.includes(address);
    typeDialog(['B', isSet ? 'R' : 'S', address, '', '.']);
    setStatus(`${isSet ? 'Clearing' : 'Setting'} the break point at ${address} (line ${lineNumber}).`);
  }

  // ---- the folder's changes ---------------------------------------------------------
  // Another workspace (name null) changes every open file at once: each tab
  // takes its file's text in the new folder as any change of it.
  folder.onChange(({ name, bytes }) => {
    showOpenList();
    if (name === null) {
      for (const tab of tabs) takeFolderText(tab, folder.get(tab.name) ?? null);
      return;
    }
    const tab = tabs.find((t) => t.name === name);
    if (tab) takeFolderText(tab, bytes);
  });
  function takeFolderText(tab, bytes) {
    const { name } = tab;
    if (bytes === null) {
      tab.saved = null;          // gone from the folder: the tab holds the only copy
      showTabs();
      return;
    }
    const { text, encoding } = decode(bytes);
    if (text === tab.saved) return;
    if (!isDirty(tab)) {
      // Unchanged here: take the folder's new text.
      tab.saved = text;
      tab.encoding = encoding;
      if (tab === current) {
        view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
      } else {
        tab.state = newState(tab, text);
      }
    } else {
      tab.saved = text;
      setStatus(`${name} changed in the folder; Save writes this text over it.`);
    }
    showTabs();
  }

  // The words of the language arrive from the worker once it runs; the
  // open tabs then get their highlighting and completion.
  async function fetchWords() {
    for (let attempt = 0; attempt < 100 && !words; ++attempt) {
      words = await program.asmLanguage();
      if (!words) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    if (!words) return;
    if (current && view) current.state = view.state;
    for (const tab of tabs) tab.state = EditorState.create({ doc: tab.state.doc, selection: tab.state.selection, extensions: extensions(tab) });
    if (current && view) view.setState(current.state);
    follow();
  }

  program.wantSources(true);
  showOpenList();
  showTabs();
  fetchWords();

  return {
    open,
    newFile: (name) => { const tab = newFile(name); return tab ? tab.name : null; },
    save: () => save(current),
    assemble: () => assemble(false),
    assembleAndLoad: () => assemble(true),
    current: () => current && current.name,
    text: () => current && textOf(current),
    setText(text) { if (view) view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } }); },
    dirty: () => Boolean(current) && isDirty(current),
    problems: () => (current ? current.problems.map((p) => ({ line: p.line || 0, message: p.message })) : []),
    marks: () => {
      if (!view) return null;
      const m = view.state.field(marksField);
      return { cmar: m.cmar, breaks: [...m.breaks].sort((a, b) => a - b), stopped: m.stopped,
        cmarAddress: cmSources ? cmSources.cmar : null };
    },
    toggleBreak: (line) => current && toggleBreak(current, line),
    status: () => status.textContent,
    assemblies: () => assemblies,
    // Whether the language's words have come, and the tabs are highlighted.
    highlighted: () => words !== null,
    view: () => view,
    EditorView,
  };
}
