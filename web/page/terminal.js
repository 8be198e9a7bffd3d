// The terminal (xterm.js) on #terminal, as a line-buffered terminal: typed
// characters are echoed and collected, Backspace takes the last one back,
// Ctrl-U drops the line, Enter sends it; Ctrl-C interrupts a run (and drops
// the line being typed); Ctrl-D at an empty line ends the input.
import { Terminal } from '@xterm/xterm';

export function createTerminal(element) {
  const term = new Terminal({
    convertEol: true, cursorBlink: true, scrollback: 5000, rows: 30, cols: 100,
    fontFamily: 'monospace', fontSize: 14,
  });
  term.open(element);
  term.focus();

  // What the terminal does with a whole line, an interrupt, the end of input.
  const actions = { line() {}, interrupt() {}, endInput() {} };
  let typed = '';

  term.onData((data) => {
    for (const ch of data) {
      if (ch === '\r' || ch === '\n') {
        term.write('\r\n');
        const line = typed;
        typed = '';
        actions.line(line);
      } else if (ch === '\x7F' || ch === '\b') {
        if (typed.length > 0) {
          typed = [...typed].slice(0, -1).join('');
          term.write('\b \b');
        }
      } else if (ch === '\x03') {
        term.write('^C');
        typed = '';
        actions.interrupt();
      } else if (ch === '\x04') {
        if (typed === '') actions.endInput();
      } else if (ch === '\x15') {            // Ctrl-U: drop the line typed so far
        term.write('\b \b'.repeat([...typed].length));
        typed = '';
      } else if (ch >= ' ' && ch !== '\x1B' && !(ch >= '\x7F' && ch < '\xA0')) {
        typed += ch;
        term.write(ch);
      }
    }
  });

  return {
    // on({ line(text), interrupt(), endInput() })
    on(handlers) { Object.assign(actions, handlers); },
    write(text, done) { term.write(text, done); },
    // A line typed as the operator would: echoed, then sent.
    typeLine(text) {
      term.write(text + '\r\n');
      typed = '';
      actions.line(text);
    },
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
