// The microassembler's language for the editor: highlighting and completion.
// The words come from the assembler's own tables, through the worker
// (program.asmLanguage(): {alu: [...], shift, memory, special, nothing,
// sequencer, condition, lbus, rbus, sbus, field, directive}); this module
// knows only the shape of a line:
//
//   [label:] item item ...   ; comment
//
// where an item is a word (ADD, HALT, NOP), a sequencer word with its
// operands (BRT ZER loop), KEY=VALUE (L=PC, R=#1, R=##FFFF, SEQ=9), and
// numbers are hexadecimal.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { Tag, tags } from '@lezer/highlight';

// One tag per kind of word, so each has a class of its own: cm-asm-KIND.
const kinds = ['alu', 'shift', 'memory', 'special', 'nothing', 'sequencer', 'condition', 'register', 'key',
  'directive', 'number', 'label', 'labelDefinition', 'comment', 'unknown'];
const kindTags = Object.fromEntries(kinds.map((kind) => [kind, Tag.define()]));
// Screen readers and themes that know the standard tags still get a meaning.
const standardTags = {
  comment: tags.lineComment, number: tags.number, directive: tags.processingInstruction,
  labelDefinition: tags.definition(tags.labelName), label: tags.labelName, unknown: tags.invalid,
};

export const asmHighlighting = syntaxHighlighting(HighlightStyle.define(
  kinds.map((kind) => ({ tag: kindTags[kind], class: `cm-asm-${kind}` }))));

const wordPattern = /^[^\s,;=]+/;
const hexPattern = /^[0-9A-Fa-f]+$/;
const labelPattern = /^[A-Za-z_][A-Za-z0-9_]*:/;

// `words`: the assembler's words by kind.
export function asmLanguage(words) {
  const itemKind = new Map();
  for (const kind of ['alu', 'shift', 'memory', 'special', 'nothing', 'sequencer']) {
    for (const word of words[kind] || []) itemKind.set(word.toUpperCase(), kind);
  }
  const set = (kind) => new Set((words[kind] || []).map((w) => w.toUpperCase()));
  const conditions = set('condition');
  const operands = { L: set('lbus'), R: set('rbus'), S: set('sbus') };
  const fields = set('field');
  const directives = set('directive');

  const parser = {
    name: 'torix5-asm',
    // atStart: nothing but labels so far on the line; key: the KEY of a
    // KEY= whose value comes next; afterSequencer: operands of a sequencer
    // word follow.
    // inDirective: the rest of the line is a directive's operands (names,
    // encodings, file names), which are no items.
    startState: () => ({ atStart: true, key: null, afterSequencer: false, inDirective: false }),
    token(stream, state) {
      if (stream.sol()) { state.atStart = true; state.key = null; state.afterSequencer = false; state.inDirective = false; }
      if (stream.eatSpace()) return null;
      const next = stream.peek();
      if (next === ';') { stream.skipToEnd(); return 'comment'; }
      if (state.inDirective) {
        if (stream.match(/^[^\s;]+/)) return /^[0-9A-Fa-f]+$/.test(stream.current()) ? 'number' : 'label';
        stream.next();
        return null;
      }
      if (next === ',') { stream.next(); return null; }
      if (next === '=') { stream.next(); return 'key'; }
      if (state.atStart && stream.match(labelPattern)) return 'labelDefinition';
      state.atStart = false;

      if (state.key !== null) {
        // The value of KEY=: a register name, or a constant (#, ##) or a number.
        const key = state.key;
        state.key = null;
        if (stream.match(/^##?/)) return 'key';
        const value = stream.match(wordPattern)[0];
        if (operands[key] && operands[key].has(value.toUpperCase())) return 'register';
        return hexPattern.test(value) ? 'number' : 'label';
      }
      const word = stream.match(wordPattern)[0];
      const upper = word.toUpperCase();
      // A key stands before "=", blanks allowed between.
      if (stream.match(/^\s*(?==)/, false)) {
        stream.match(/^\s*/);
        state.key = upper;
        return operands[upper] || fields.has(upper) ? 'key' : 'unknown';
      }
      if (word.startsWith('.')) {
        state.inDirective = true;
        return directives.has(upper) ? 'directive' : 'unknown';
      }
      const kind = itemKind.get(upper);
      if (kind) {
        state.afterSequencer = kind === 'sequencer';
        return kind;
      }
      if (state.afterSequencer && conditions.has(upper)) return 'condition';
      // An operand, a label or a main-memory word: numbers and labels joined
      // by + and -.
      return /^[0-9A-Fa-f]+([+-]|$)/.test(word) ? 'number' : 'label';
    },
    tokenTable: Object.fromEntries(kinds.map((kind) =>
      [kind, standardTags[kind] ? [kindTags[kind], standardTags[kind]] : kindTags[kind]])),
    languageData: { commentTokens: { line: ';' } },
  };
  return StreamLanguage.define(parser);
}

// Completion of the language's words and the document's labels: register
// names after L=, R= and S=, conditions after a branch word, and everything
// else where an item begins.
export function asmCompletion(words) {
  const option = (label, type, detail) => ({ label, type, detail });
  const items = [];
  const details = { alu: 'ALU', shift: 'shifter', memory: 'memory', special: 'special function',
    nothing: 'no field', sequencer: 'next address' };
  for (const [kind, detail] of Object.entries(details)) {
    for (const word of words[kind] || []) items.push(option(word, 'keyword', detail));
  }
  for (const key of ['L', 'R', 'S']) items.push(option(`${key}=`, 'property', { L: 'LBUS', R: 'RBUS', S: 'SBUS' }[key]));
  for (const field of words.field || []) items.push(option(`${field}=`, 'property', 'raw field code'));
  const directives = (words.directive || []).map((word) => option(word, 'keyword', 'directive'));
  const operandsOf = { L: words.lbus || [], R: words.rbus || [], S: words.sbus || [] };
  const branches = new Set(['BRT', 'BRF', 'BRF0']);

  return (context) => {
    const line = context.state.doc.lineAt(context.pos);
    const before = line.text.slice(0, context.pos - line.from);
    if (before.includes(';')) return null;
    const word = /[^\s,;=]*$/.exec(before)[0];
    const from = context.pos - word.length;
    const labels = new Set();
    for (const match of context.state.doc.toString().matchAll(/^[ \t]*((?:[A-Za-z_][A-Za-z0-9_]*:[ \t]*)+)/gm)) {
      for (const name of match[1].split(':')) if (name.trim()) labels.add(name.trim());
    }
    const labelOptions = [...labels].map((name) => option(name, 'variable', 'label'));
    const keyed = /(^|[\s,])([LRS])\s*=\s*$/i.exec(before.slice(0, before.length - word.length));
    let options;
    if (keyed) {
      options = operandsOf[keyed[2].toUpperCase()].map((name) => option(name, 'variable', 'register'));
    } else if (word.startsWith('.')) {
      options = directives;
    } else {
      const previous = /([^\s,;=]+)[\s,]+$/.exec(before.slice(0, before.length - word.length));
      if (previous && branches.has(previous[1].toUpperCase())) {
        options = (words.condition || []).map((name) => option(name, 'constant', 'condition'));
      } else if (previous && (words.sequencer || []).includes(previous[1].toUpperCase())) {
        options = labelOptions;
      } else {
        options = [...items, ...directives, ...labelOptions];
      }
    }
    if (!context.explicit && word.length === 0) return null;
    return { from, options, validFor: /^[^\s,;=]*$/ };
  };
}
