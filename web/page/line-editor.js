// The terminal's line editor: the keys of a terminal's line editing
// (libedit's defaults) on the line being typed, and a history of the lines
// typed. It knows nothing of the page: it takes the terminal's input
// (keys as the characters and escape sequences a terminal sends) and
// answers with what to write on the terminal and what the line is.
//
//   Left, Right, Home, End, Ctrl-A, Ctrl-E   move in the line
//   Backspace, Delete, Ctrl-D on a character  delete one
//   Ctrl-K, Ctrl-U, Ctrl-W                    delete to the end, to the start, the word before
//   Up, Down                                  the lines typed before
//   Tab                                       completes a file name, where one is asked
//   Enter                                     the line; Ctrl-C drops it; Ctrl-D on an empty
//                                             line ends the input
//
// An escape sequence it does not know is swallowed whole: no key ever puts
// an escape sequence's remains into the line.
//
// The cursor is moved back with backspaces: the terminal is asked to let a
// backspace at a line's start go to the end of the line above when that
// line wrapped (reverse wraparound), so lines longer than the terminal is
// wide are edited alike.

export const historySize = 500;

// The sequences of the keys it knows (CSI and SS3 forms, as terminals send them).
const keys = {
  '\x1b[D': 'left', '\x1bOD': 'left',
  '\x1b[C': 'right', '\x1bOC': 'right',
  '\x1b[A': 'up', '\x1bOA': 'up',
  '\x1b[B': 'down', '\x1bOB': 'down',
  '\x1b[H': 'home', '\x1bOH': 'home', '\x1b[1~': 'home', '\x1b[7~': 'home',
  '\x1b[F': 'end', '\x1bOF': 'end', '\x1b[4~': 'end', '\x1b[8~': 'end',
  '\x1b[3~': 'delete',
};

// The length of the escape sequence at the start of `text` (at least 1),
// or 0 when it is not complete yet.
function sequenceLength(text) {
  if (text.length < 2) return 0;
  const second = text[1];
  if (second === '[' || second === 'O') {
    for (let i = 2; i < text.length; ++i) {
      const code = text.charCodeAt(i);
      if (code >= 0x40 && code <= 0x7E) return i + 1;     // the final byte
      if (second === 'O') return i + 1;
    }
    return 0;
  }
  return 2;                                               // ESC and one character (Alt-key)
}

// The longest start that every name shares.
function commonStart(names) {
  let start = names[0] || '';
  for (const name of names) {
    let i = 0;
    while (i < start.length && i < name.length && start[i] === name[i]) ++i;
    start = start.slice(0, i);
  }
  return start;
}

// `out` receives what the terminal shows: out.write(text), out.line(text)
// for a finished line, out.interrupt(), out.endInput(), out.list(names) to
// show the names a Tab found (the line is then shown again).
export function createLineEditor(out) {
  let chars = [];              // the line, one code point an element
  let cursor = 0;
  let history = [];            // oldest first
  let recalled = -1;           // the history line shown, -1: the line being typed
  let draft = [];              // the line being typed, while a history line is shown
  let pending = '';            // an escape sequence not complete yet
  let names = null;            // the names for completion, when a file name is asked

  const width = (list) => list.length;

  // Shows `next` in place of the line, the cursor at `at`.
  function replace(next, at) {
    let text = '\b'.repeat(cursor);
    text += next.join('');
    const cleared = Math.max(0, width(chars) - width(next));
    text += ' '.repeat(cleared) + '\b'.repeat(cleared + width(next) - at);
    chars = next;
    cursor = at;
    out.write(text);
  }
  function moveTo(at) {
    if (at < cursor) out.write('\b'.repeat(cursor - at));
    else if (at > cursor) out.write(chars.slice(cursor, at).join(''));
    cursor = at;
  }
  function insert(text) {
    const added = [...text];
    replace([...chars.slice(0, cursor), ...added, ...chars.slice(cursor)], cursor + added.length);
  }
  function recall(index) {
    if (index === recalled) return;
    if (recalled === -1) draft = chars;
    recalled = index;
    const next = index === -1 ? draft : [...history[index]];
    replace(next, next.length);
  }
  function finish() {
    const line = chars.join('');
    moveTo(chars.length);
    out.write('\r\n');
    chars = [];
    cursor = 0;
    recalled = -1;
    draft = [];
    if (line !== '' && history[history.length - 1] !== line) {
      history.push(line);
      if (history.length > historySize) history = history.slice(-historySize);
    }
    out.line(line);
  }
  function complete() {
    if (!names) return;
    // The word before the cursor: what follows the last blank.
    let from = cursor;
    while (from > 0 && chars[from - 1] !== ' ' && chars[from - 1] !== '\t') --from;
    const word = chars.slice(from, cursor).join('');
    const fitting = names.filter((name) => name.startsWith(word)).sort();
    if (fitting.length === 0) return;
    const start = fitting.length === 1 ? fitting[0] : commonStart(fitting);
    if (start.length > word.length) insert(start.slice(word.length));
    else if (fitting.length > 1) out.list(fitting);
  }
  function key(name) {
    switch (name) {
      case 'left': if (cursor > 0) moveTo(cursor - 1); break;
      case 'right': if (cursor < chars.length) moveTo(cursor + 1); break;
      case 'home': moveTo(0); break;
      case 'end': moveTo(chars.length); break;
      case 'up': if (history.length > 0) recall(recalled === -1 ? history.length - 1 : Math.max(0, recalled - 1)); break;
      case 'down': if (recalled !== -1) recall(recalled + 1 < history.length ? recalled + 1 : -1); break;
      case 'delete':
        if (cursor < chars.length) replace([...chars.slice(0, cursor), ...chars.slice(cursor + 1)], cursor);
        break;
      default: break;
    }
  }

  function input(data) {
    let text = pending + data;
    pending = '';
    while (text.length > 0) {
      const ch = text[0];
      if (ch === '\x1b') {
        const length = sequenceLength(text);
        if (length === 0) { pending = text; return; }
        key(keys[text.slice(0, length)]);
        text = text.slice(length);
        continue;
      }
      const [first] = text;                    // one code point
      text = text.slice(first.length);
      switch (first) {
        case '\r': case '\n': finish(); break;
        case '\x7f': case '\b':
          if (cursor > 0) replace([...chars.slice(0, cursor - 1), ...chars.slice(cursor)], cursor - 1);
          break;
        case '\x01': key('home'); break;
        case '\x05': key('end'); break;
        case '\x02': key('left'); break;
        case '\x06': key('right'); break;
        case '\x10': key('up'); break;
        case '\x0e': key('down'); break;
        case '\x0b': replace(chars.slice(0, cursor), cursor); break;
        case '\x15': replace(chars.slice(cursor), 0); break;
        case '\x17': {
          let from = cursor;
          while (from > 0 && chars[from - 1] === ' ') --from;
          while (from > 0 && chars[from - 1] !== ' ') --from;
          replace([...chars.slice(0, from), ...chars.slice(cursor)], from);
          break;
        }
        case '\x04':
          if (chars.length === 0) out.endInput();
          else key('delete');
          break;
        case '\x03':
          out.write('^C');
          chars = [];
          cursor = 0;
          recalled = -1;
          out.interrupt();
          break;
        case '\t': complete(); break;
        default: {
          const code = first.codePointAt(0);
          if (code >= 0x20 && !(code >= 0x7F && code < 0xA0)) insert(first);
        }
      }
    }
  }

  return {
    input,
    // The line typed so far (for a line sent from elsewhere, it is dropped).
    text: () => chars.join(''),
    drop() { chars = []; cursor = 0; recalled = -1; draft = []; },
    // After out.list, the line is written again (the cursor at its end).
    redraw() { out.write(chars.join('') + '\b'.repeat(chars.length - cursor)); },
    // The names Tab completes from, or null where no file name is asked.
    completeFrom(list) { names = list; },
    history: () => history.slice(),
    setHistory(lines) { history = lines.slice(-historySize); recalled = -1; },
    addHistory(line) {
      if (line !== '' && history[history.length - 1] !== line) history.push(line);
      if (history.length > historySize) history = history.slice(-historySize);
    },
  };
}
