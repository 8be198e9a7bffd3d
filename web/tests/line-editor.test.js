// The page terminal's line editor (web/page/line-editor.js): keys as the
// terminal sends them, the line it sends, and what the terminal shows,
// read back from a small model of a terminal's line (characters, backspace,
// carriage return).
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');

const load = () => import('../page/line-editor.js');

// An editor on a model terminal. `shown()` is the terminal's current line
// with the cursor marked by '|'.
async function editorOnModel(options = {}) {
  const { createLineEditor } = await load();
  let row = [];
  let at = 0;
  const events = [];
  const write = (text) => {
    for (const ch of text) {
      if (ch === '\b') at = Math.max(0, at - 1);
      else if (ch === '\r') at = 0;
      else if (ch === '\n') { events.push(['shown', row.join('').trimEnd()]); row = []; }
      else { row[at] = ch; at += 1; }
    }
  };
  const editor = createLineEditor({
    write,
    line: (text) => events.push(['line', text]),
    interrupt: () => events.push(['interrupt']),
    endInput: () => events.push(['end']),
    list: (names) => { events.push(['list', names.join(' ')]); row = []; at = 0; editor.redraw(); },
    ...options,
  });
  const shown = () => {
    const text = Array.from({ length: Math.max(row.length, at) }, (_, i) => row[i] || ' ').join('');
    return (text.slice(0, at) + '|' + text.slice(at)).trimEnd();
  };
  return { editor, events, shown };
}

const LEFT = '\x1b[D';
const RIGHT = '\x1b[C';
const UP = '\x1b[A';
const DOWN = '\x1b[B';
const HOME = '\x1b[H';
const END = '\x1b[F';
const DELETE = '\x1b[3~';

test('editing keys mend the line and the terminal shows it as sent', async () => {
  const cases = [
    // [keys, the line sent]; first the mending that used to send junk:
    // hello.mX, Left, Backspace, m, End.
    ['hello.mX' + LEFT + '\x7f' + 'm' + END + '\r', 'hello.mX'],
    ['abc' + HOME + 'x' + '\r', 'xabc'],
    ['abc\x1bOH' + 'x' + '\x1bOF' + 'y\r', 'xabcy'],
    ['abc' + '\x1b[1~' + DELETE + '\r', 'bc'],
    ['abcdef' + LEFT + LEFT + '\x0b\r', 'abcd'],            // Ctrl-K
    ['abcdef' + LEFT + LEFT + '\x15\r', 'ef'],              // Ctrl-U
    ['L  foo bar' + '\x17\r', 'L  foo '],                   // Ctrl-W
    ['foo bar  ' + '\x17\r', 'foo '],
    ['abc\x01x\x05y\r', 'xabcy'],                          // Ctrl-A, Ctrl-E
    ['abc\x02\x02\x04\r', 'ac'],                           // Ctrl-B twice, Ctrl-D on a character
    ['ab' + LEFT + LEFT + LEFT + RIGHT + RIGHT + RIGHT + RIGHT + 'c\r', 'abc'],
    ['\x7f\x7fa\x7f\x7fb\r', 'b'],
    ['a\xA5\uFF65\r', 'a\xA5\uFF65'],
  ];
  for (const [keys, sent] of cases) {
    const { editor, events } = await editorOnModel();
    editor.input(keys);
    assert.deepStrictEqual(events, [['shown', sent.trimEnd()], ['line', sent]], JSON.stringify(keys));
  }
});

test('no key sends an escape sequence\'s remains; a sequence split across inputs is one key', async () => {
  const { editor, events, shown } = await editorOnModel();
  // Shift-Tab, F1, F5, Alt-x, Page Up, Insert, a mouse report's start, Ctrl-Left.
  editor.input('a\x1b[Zb\x1bOPc\x1b[15~d\x1bxe\x1b[5~f\x1b[2~g\x1b[1;5Dh');
  assert.strictEqual(shown(), 'abcdefgh|');
  editor.input('\x1b');
  editor.input('[');
  editor.input('D');                       // Left, in three pieces
  editor.input('X\r');
  assert.deepStrictEqual(events, [['shown', 'abcdefgXh'], ['line', 'abcdefgXh']]);
});

test('Up and Down walk the history of lines typed; the line being typed comes back', async () => {
  const { editor, events, shown } = await editorOnModel();
  for (const line of ['L', 'hello.mm', 'hello.mm', '', 'Y']) editor.input(line + '\r');
  assert.deepStrictEqual(editor.history(), ['L', 'hello.mm', 'Y'], 'no empty line, no line twice in a row');
  editor.input('dra');
  editor.input(UP);
  assert.strictEqual(shown(), 'Y|');
  editor.input(UP + UP + UP);              // past the oldest: stays there
  assert.strictEqual(shown(), 'L|');
  editor.input(DOWN);
  assert.strictEqual(shown(), 'hello.mm|');
  editor.input(DOWN + DOWN);
  assert.strictEqual(shown(), 'dra|');
  editor.input(UP + UP + LEFT + LEFT + 'X\r');
  assert.deepStrictEqual(events.slice(-1), [['line', 'hello.Xmm']]);
  editor.input('\x10\r');                  // Ctrl-P: the last line again
  assert.deepStrictEqual(events.slice(-1), [['line', 'hello.Xmm']]);

  const { historySize } = await load();
  editor.setHistory(Array.from({ length: historySize + 20 }, (_, i) => `line ${i}`));
  assert.strictEqual(editor.history().length, historySize);
  assert.strictEqual(editor.history()[0], 'line 20');
});

test('Tab completes file names only where one is asked: one name, the common start, a list', async () => {
  const { editor, events, shown } = await editorOnModel();
  editor.input('he\t');
  assert.strictEqual(shown(), 'he|', 'no file name asked: Tab does nothing');
  editor.completeFrom(['hello.mm', 'help.cm', 'isa.cm', 'KOBU.LPT']);
  editor.input('\t');
  assert.strictEqual(shown(), 'hel|');
  editor.input('\t');
  assert.deepStrictEqual(events.slice(-1), [['list', 'hello.mm help.cm']]);
  assert.strictEqual(shown(), 'hel|');
  editor.input('l\t');
  assert.strictEqual(shown(), 'hello.mm|');
  editor.input('\x15i\t\r');
  assert.deepStrictEqual(events.slice(-2), [['shown', 'isa.cm'], ['line', 'isa.cm']]);
  editor.input('zz\t\r');
  assert.deepStrictEqual(events.slice(-1), [['line', 'zz']]);
});

test('Ctrl-C drops the line and interrupts; Ctrl-D ends the input only at an empty line', async () => {
  const { editor, events } = await editorOnModel();
  editor.input('abc\x03');
  editor.input('x\x04');                   // a character under... none: at the end, nothing
  editor.input('\x7f\x04');
  assert.deepStrictEqual(events, [['interrupt'], ['end']]);
  editor.input('\r');
  assert.deepStrictEqual(events.slice(-1), [['line', '']]);
});
