// The terminal (xterm.js) on #terminal, with the line editor of
// line-editor.js: the line being typed is edited as on a terminal, Enter
// sends it; Ctrl-C interrupts a run (and drops the line being typed);
// Ctrl-D at an empty line ends the input. The terminal is as wide as its
// box (long lines wrap, nothing is cut off); Escape lets Tab leave it.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';
import { createLineEditor } from './line-editor.js';

export function createTerminal(element, options = {}) {
  const term = new Terminal({
    convertEol: true, cursorBlink: true, scrollback: 5000, rows: 30, cols: 100,
    fontFamily: 'monospace', fontSize: 14, ...options,
  });
  const fit = new FitAddon();
  term.loadAddon(fit);
  term.open(element);
  // What a screen reader says on entering the terminal, and how to leave it.
  term.textarea.setAttribute('aria-label', 'Console terminal');
  term.textarea.setAttribute('aria-describedby', 'terminal-hint');
  // A backspace at the start of a wrapped line goes to the end of the line
  // above, so the editor moves back over a long line with backspaces.
  term.write('\x1b[?45h');
  // The page opens ready for typing at the console.
  term.focus();

  // What the terminal does with a whole line, an interrupt, the end of input.
  const actions = { line() {}, interrupt() {}, endInput() {}, historyChanged() {} };
  const editor = createLineEditor({
    write: (text) => term.write(text),
    line(text) { actions.line(text); actions.historyChanged(editor.history()); },
    interrupt: () => actions.interrupt(),
    endInput: () => actions.endInput(),
    list(names) {
      term.write('\r\n' + names.join('  ') + '\r\n');
      if (promptText) term.write(promptText);
      editor.redraw();
    },
  });
  let promptText = '';        // the output since its last line end, shown again after a list

  // Tab: the terminal's own Tab goes to the editor; after Escape, the next
  // Tab (or Shift-Tab) leaves the terminal as in the rest of the page.
  let escaped = false;
  term.attachCustomKeyEventHandler((event) => {
    if (event.type !== 'keydown') return true;
    // Ctrl-+ and Ctrl-- are the page's type size (settings.js).
    if ((event.ctrlKey || event.metaKey) && ['+', '=', '-'].includes(event.key)) return false;
    if (event.key === 'Escape') { escaped = true; return false; }
    if (event.key === 'Tab' && escaped) { escaped = false; return false; }
    if (event.key !== 'Shift' && event.key !== 'Control' && event.key !== 'Alt') escaped = false;
    return true;
  });
  term.onData((data) => editor.input(data));

  // Columns to fit the box; rows as many as leave room around the terminal
  // on a short screen, at most 30 (the box grows with them). In a pane of
  // the workbench (boxHeight), whose height the pane gives, the rows fill
  // the box instead.
  let boxHeight = false;
  function fitWidth() {
    const size = fit.proposeDimensions();
    if (!size || !Number.isFinite(size.cols) || size.cols < 20) return;
    // Outside a pane, from the type size and the window alone, never from
    // the box's own height, which follows the rows: that would feed back on
    // itself. A pane's height is the layout's, so there the rows fill it.
    const rows = boxHeight && Number.isFinite(size.rows)
      ? Math.max(6, size.rows)
      : Math.max(12, Math.min(30, Math.floor((window.innerHeight * 0.6) / (term.options.fontSize * 1.2))));
    if (size.cols !== term.cols || rows !== term.rows) term.resize(size.cols, rows);
  }
  window.addEventListener('resize', () => fitWidth());
  new ResizeObserver(() => fitWidth()).observe(element);
  fitWidth();

  return {
    term,
    // on({ line(text), interrupt(), endInput(), historyChanged(lines) })
    on(handlers) { Object.assign(actions, handlers); },
    write(text, done) {
      const end = text.lastIndexOf('\n');
      promptText = end >= 0 ? text.slice(end + 1) : promptText + text;
      if (promptText.length > 200) promptText = promptText.slice(-200);
      term.write(text, done);
    },
    // A line typed as the operator would: echoed, then sent. A line being
    // typed at the terminal is dropped.
    typeLine(text) {
      editor.drop();
      term.write(text + '\r\n');
      editor.addHistory(text);
      actions.line(text);
      actions.historyChanged(editor.history());
    },
    // The names Tab completes at the terminal, or null: no file name is asked.
    completeFrom: (names) => editor.completeFrom(names),
    setHistory: (lines) => editor.setHistory(lines),
    history: () => editor.history(),
    // Only what differs, so that an unchanged choice costs the terminal nothing.
    setOptions(changed) {
      const differs = Object.entries(changed).filter(([name, value]) => JSON.stringify(term.options[name]) !== JSON.stringify(value));
      if (differs.length === 0) return;
      for (const [name, value] of differs) term.options[name] = value;
      fitWidth();
    },
    fitWidth,
    // Whether the terminal's rows fill the height of its box (a pane).
    fillHeight(on) { boxHeight = Boolean(on); fitWidth(); },
    focus() { term.focus(); },
    // The terminal's text, scrollback included, one line per screen line.
    screen() {
      const buffer = term.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
      return lines.join('\n');
    },
  };
}
