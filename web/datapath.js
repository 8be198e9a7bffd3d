// The data-path view of the TORIX-5: a drawing of the machine (control
// memory, sequencer, MIR, registers, buses, ALU, shifter, main memory and
// the devices) with every value in the console's hexadecimal form, the paths
// that the last microinstruction used, and the memories around CMAR, MAR
// and PC.
//
// It draws what it is given: pictures of the machine (the objects that the
// module's torix5_view_json gives) arriving as 'torix5-view' events on
// window. It changes the machine only through the console: its buttons type
// the lines an operator would type, through window.torix5.typeLine.
//
//   import { mountDataPathView } from './datapath.js';
//   mountDataPathView(document.getElementById('datapath'));

const SVG = 'http://www.w3.org/2000/svg';

// ---- small helpers ---------------------------------------------------------

function svg(parent, name, attributes = {}, text) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = text;
  parent.appendChild(node);
  return node;
}

function html(parent, name, attributes = {}, text) {
  const node = document.createElement(name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  if (text !== undefined) node.textContent = text;
  parent.appendChild(node);
  return node;
}

// A path of the data path: a line (or polyline) that lights up when the last
// microinstruction used it. `ids` are the names it answers to.
function wire(parent, points, ids, options = {}) {
  const node = svg(parent, 'polyline', {
    points: points.map(([x, y]) => `${x},${y}`).join(' '),
    class: `dp-wire${options.bus ? ' dp-bus' : ''}${options.arrow ? ' dp-arrow' : ''}`,
    'data-path': ids.join(' '),
  });
  if (options.arrow) node.setAttribute('marker-end', 'url(#dp-arrowhead)');
  return node;
}

// A box with a title and a value text that carries data-reg and data-value.
function valueBox(parent, x, y, w, h, name, options = {}) {
  const group = svg(parent, 'g', { class: 'dp-unit', 'data-unit': name });
  svg(group, 'rect', { x, y, width: w, height: h, rx: 3, class: 'dp-box' });
  svg(group, 'text', { x: x + 6, y: y + h / 2 + 4, class: 'dp-label' }, options.label ?? name);
  const value = svg(group, 'text', {
    x: x + w - 6, y: y + h / 2 + 5, class: 'dp-value', 'text-anchor': 'end', 'data-reg': name, 'data-value': '',
  }, '');
  return { group, value };
}

// ---- the drawing -------------------------------------------------------------

// The machine's fields, registers, CMAR stack depth and R dialog answers
// are not written here: each picture carries them in its `machine` object
// (the machine's own tables), and the drawing is made from the first one.
const CHOICES = [
  ['next', 'CMAR+1'], ['target', 'ADRS'], ['return', 'stack'], ['dispatch', 'IR'], ['restart', '0'], ['stay', 'stay'],
];

function drawDataPath(root, layout) {
  const view = { values: new Map(), fields: new Map(), stackSlots: [], texts: {} };
  const picture = svg(root, 'svg', {
    viewBox: '0 0 1180 700', class: 'dp-svg', role: 'img', 'aria-label': 'TORIX-5 data path',
  });
  const defs = svg(picture, 'defs');
  const marker = svg(defs, 'marker', {
    id: 'dp-arrowhead', viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 9, markerHeight: 9, markerUnits: 'userSpaceOnUse', orient: 'auto-start-reverse',
  });
  svg(marker, 'path', { d: 'M0,0 L10,5 L0,10 z', class: 'dp-arrowhead' });

  const wires = svg(picture, 'g', { class: 'dp-wires' });
  const units = svg(picture, 'g', { class: 'dp-units' });
  const keep = (name, box) => { view.values.set(name, box.value); return box; };

  // -- control: CMAR stack, sequencer, CMAR, CM, MIR, special function --
  svg(units, 'text', { x: 20, y: 18, class: 'dp-heading' }, 'CONTROL');
  const stack = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'cmarStack', 'data-path': 'seq:stack' });
  svg(stack, 'rect', { x: 20, y: 30, width: 110, height: 214, rx: 3, class: 'dp-box dp-lit-box', 'data-path': 'seq:stack' });
  svg(stack, 'text', { x: 26, y: 46, class: 'dp-label' }, 'CMAR STACK');
  for (let level = 0; level < layout.cmarStackDepth; ++level) {
    const y = 220 - level * 22;
    svg(stack, 'rect', { x: 44, y, width: 80, height: 20, class: 'dp-slot' });
    svg(stack, 'text', { x: 28, y: y + 14, class: 'dp-small' }, String(level));
    view.stackSlots.push(svg(stack, 'text', {
      x: 118, y: y + 15, class: 'dp-value', 'text-anchor': 'end', 'data-stack-level': level, 'data-value': '',
    }, ''));
  }
  view.texts.stackDepth = svg(stack, 'text', { x: 26, y: 60, class: 'dp-small', 'data-reg': 'STACK DEPTH', 'data-value': '' }, '');

  const sequencer = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'sequencer' });
  svg(sequencer, 'rect', { x: 150, y: 30, width: 250, height: 112, rx: 3, class: 'dp-box' });
  svg(sequencer, 'text', { x: 156, y: 46, class: 'dp-label' }, 'SEQUENCER');
  view.texts.sequence = svg(sequencer, 'text', { x: 156, y: 66, class: 'dp-text', 'data-last': 'sequence' }, '');
  view.texts.condition = svg(sequencer, 'text', { x: 156, y: 84, class: 'dp-small', 'data-last': 'condition' }, '');
  CHOICES.forEach(([choice, label], i) => {
    const x = 156 + (i % 3) * 80;
    const y = 96 + Math.floor(i / 3) * 22;
    svg(sequencer, 'rect', { x, y, width: 74, height: 18, rx: 9, class: 'dp-choice', 'data-path': `seq:${choice}` });
    svg(sequencer, 'text', { x: x + 37, y: y + 13, class: 'dp-small', 'text-anchor': 'middle' }, label);
  });
  wire(wires, [[130, 100], [150, 100]], ['seq:stack'], { arrow: true });

  keep('CMAR', valueBox(units, 150, 166, 250, 32, 'CMAR'));
  wire(wires, [[275, 142], [275, 166]], ['seq:any'], { arrow: true });
  const cm = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'CM' });
  svg(cm, 'rect', { x: 150, y: 222, width: 250, height: 56, rx: 3, class: 'dp-box dp-memory' });
  svg(cm, 'text', { x: 156, y: 240, class: 'dp-label' }, 'CM');
  view.texts.cmWord = svg(cm, 'text', { x: 394, y: 240, class: 'dp-value', 'text-anchor': 'end', 'data-reg': 'CM[CMAR]', 'data-value': '' }, '');
  view.texts.cmSource = svg(cm, 'text', { x: 156, y: 266, class: 'dp-small dp-source' }, '');
  wire(wires, [[275, 198], [275, 222]], ['fetch'], { arrow: true });
  wire(wires, [[275, 278], [275, 300]], ['fetch'], { arrow: true });

  // MIR: ten fields, then the word and its source line.
  const mir = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'MIR' });
  svg(mir, 'text', { x: 20, y: 296, class: 'dp-label' }, 'MIR');
  view.texts.mirWord = svg(mir, 'text', { x: 56, y: 296, class: 'dp-value', 'data-reg': 'MIR', 'data-value': '' }, '');
  layout.fields.forEach((name, i) => {
    const x = 20 + i * 52;
    const cell = svg(mir, 'g', { 'data-field': name, 'data-code': '' });
    svg(cell, 'rect', { x, y: 302, width: 52, height: 58, class: 'dp-field' });
    svg(cell, 'text', { x: x + 26, y: 315, class: 'dp-small', 'text-anchor': 'middle' }, name);
    const code = svg(cell, 'text', { x: x + 26, y: 334, class: 'dp-value', 'text-anchor': 'middle' }, '');
    const meaning = svg(cell, 'text', { x: x + 26, y: 352, class: 'dp-small', 'text-anchor': 'middle' }, '');
    view.fields.set(name, { cell, code, meaning });
  });
  // MIR's word as microassembler source, behind its CM address.
  svg(units, 'text', { x: 20, y: 380, class: 'dp-small' }, 'as source');
  view.texts.source = svg(units, 'text', { x: 80, y: 380, class: 'dp-text dp-source', 'data-last': 'source' }, '');
  // SEQ, COND and ADRS steer the sequencer.
  wire(wires, [[358, 302], [358, 290], [420, 290], [420, 86], [400, 86]], ['seq:any'], { arrow: true });

  // Special function, C, CZ, T.
  const special = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'special' });
  svg(special, 'rect', { x: 20, y: 400, width: 250, height: 54, rx: 3, class: 'dp-box dp-lit-box', 'data-path': 'special' });
  svg(special, 'text', { x: 26, y: 416, class: 'dp-label' }, 'SPECIAL FUNCTION');
  view.texts.special = svg(special, 'text', { x: 26, y: 442, class: 'dp-text', 'data-last': 'special' }, '');
  keep('C', valueBox(units, 290, 400, 80, 26, 'C'));
  keep('CZ', valueBox(units, 290, 430, 80, 24, 'CZ'));
  keep('T', valueBox(units, 380, 400, 80, 26, 'T'));
  wire(wires, [[270, 413], [290, 413]], ['spec:DECC', 'spec:LDC'], { arrow: true });
  wire(wires, [[270, 408], [280, 408], [280, 396], [420, 396], [420, 400]], ['spec:SETT', 'spec:CLRT'], { arrow: true });

  // Memory request state, under the control part.
  const request = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'memoryRequest' });
  svg(request, 'rect', { x: 20, y: 470, width: 250, height: 30, rx: 3, class: 'dp-box' });
  svg(request, 'text', { x: 26, y: 490, class: 'dp-label' }, 'MEMORY REQUEST');
  view.texts.memState = svg(request, 'text', { x: 264, y: 490, class: 'dp-value', 'text-anchor': 'end', 'data-reg': 'memState', 'data-value': '' }, '');
  const ioRequest = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'ioRequest' });
  svg(ioRequest, 'rect', { x: 20, y: 506, width: 250, height: 30, rx: 3, class: 'dp-box' });
  svg(ioRequest, 'text', { x: 26, y: 526, class: 'dp-label' }, 'I/O TRANSFER');
  view.texts.ioState = svg(ioRequest, 'text', { x: 264, y: 526, class: 'dp-value', 'text-anchor': 'end', 'data-reg': 'ioState', 'data-value': '' }, '');

  // -- data path: registers, LBUS, RBUS, ALU, shifter, SBUS --
  svg(units, 'text', { x: 600, y: 18, class: 'dp-heading' }, 'DATA PATH');
  const LBUS_X = 760;
  const RBUS_X = 840;
  const SBUS_X = 580;
  const rowY = new Map();
  layout.registers.forEach(({ name, lbus, rbus, sbus }, i) => {
    const y = 30 + i * 28;
    rowY.set(name, y);
    keep(name, valueBox(units, 600, y, 100, 24, name));
    if (lbus) wire(wires, [[700, y + 8], [LBUS_X, y + 8]], [`lbus:${name}`], { arrow: true });
    if (rbus) wire(wires, [[700, y + 17], [RBUS_X, y + 17]], [`rbus:${name}`], { arrow: true });
    if (sbus) wire(wires, [[SBUS_X, y + 12], [600, y + 12]], [`sbus:${name}`], { arrow: true });
  });
  // IR := LBUS (SPEC 4) and FSR := flags (SPEC 1), into their rows.
  if (rowY.has('IR')) {
    const y = rowY.get('IR') + 18;
    wire(wires, [[LBUS_X, y], [712, y], [700, y]], ['spec:LDIR'], { arrow: true });
  }
  if (rowY.has('FSR')) {
    const y = rowY.get('FSR') + 20;
    wire(wires, [[960, 482], [1000, 482], [1000, 376], [712, 376], [712, y], [700, y]], ['spec:LDFSR'], { arrow: true });
  }

  // Zero sources at the top of LBUS and RBUS.
  for (const [x, id] of [[LBUS_X, 'lbus:0'], [RBUS_X, 'rbus:0']]) {
    svg(units, 'rect', { x: x - 11, y: 24, width: 22, height: 16, class: 'dp-slot dp-lit-box', 'data-path': id });
    svg(units, 'text', { x, y: 36, class: 'dp-small', 'text-anchor': 'middle' }, '0');
  }
  wire(wires, [[LBUS_X, 40], [LBUS_X, 440]], ['lbus'], { bus: true, arrow: true });
  wire(wires, [[RBUS_X, 40], [RBUS_X, 440]], ['rbus'], { bus: true, arrow: true });
  keep('LBUS', valueBox(units, LBUS_X - 66, 404, 62, 22, 'LBUS', { label: 'L' }));
  keep('RBUS', valueBox(units, RBUS_X + 4, 404, 62, 22, 'RBUS', { label: 'R' }));
  svg(units, 'text', { x: LBUS_X - 6, y: 398, class: 'dp-small', 'text-anchor': 'end' }, 'LBUS');
  svg(units, 'text', { x: RBUS_X + 6, y: 398, class: 'dp-small' }, 'RBUS');

  // ADRS or the 16-bit constant of MIR onto RBUS.
  wire(wires, [[540, 340], [RBUS_X, 340]], ['rbus:ADRS', 'rbus:CONST'], { arrow: true });
  svg(units, 'text', { x: 548, y: 334, class: 'dp-small' }, 'ADRS / constant of MIR');

  // ALU, flags.
  const alu = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'ALU' });
  svg(alu, 'polygon', {
    points: `${LBUS_X - 40},440 ${RBUS_X + 40},440 ${RBUS_X + 10},492 ${LBUS_X - 10},492`, class: 'dp-box dp-lit-box', 'data-path': 'alu',
  });
  svg(alu, 'text', { x: 800, y: 460, class: 'dp-label', 'text-anchor': 'middle' }, 'ALU');
  view.texts.alu = svg(alu, 'text', { x: 800, y: 480, class: 'dp-text', 'text-anchor': 'middle', 'data-last': 'alu' }, '');
  ['ZER', 'NEG', 'CRY', 'OVR'].forEach((name, i) => keep(name, valueBox(units, 900 + i * 66, 470, 60, 24, name)));
  wire(wires, [[870, 470], [900, 482]], ['alu'], { arrow: true });

  wire(wires, [[800, 492], [800, 540]], ['abus'], { bus: true, arrow: true });
  keep('ABUS', valueBox(units, 808, 504, 100, 22, 'ABUS'));
  const shifter = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'shifter' });
  svg(shifter, 'rect', { x: 740, y: 540, width: 120, height: 40, rx: 3, class: 'dp-box dp-lit-box', 'data-path': 'shift' });
  svg(shifter, 'text', { x: 800, y: 556, class: 'dp-label', 'text-anchor': 'middle' }, 'SHIFTER');
  view.texts.shift = svg(shifter, 'text', { x: 800, y: 573, class: 'dp-text', 'text-anchor': 'middle', 'data-last': 'shift' }, '');
  wire(wires, [[800, 580], [800, 620], [SBUS_X, 620], [SBUS_X, 42]], ['sbus'], { bus: true });
  keep('SBUS', valueBox(units, 620, 626, 100, 22, 'SBUS'));

  // -- main memory and the devices --
  svg(units, 'text', { x: 960, y: 18, class: 'dp-heading' }, 'MEMORY AND I/O');
  keep('MAR', valueBox(units, 960, 40, 110, 26, 'MAR'));
  wire(wires, [[LBUS_X, 53], [960, 53]], ['mar'], { arrow: true });
  const mm = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'MM' });
  svg(mm, 'rect', { x: 960, y: 90, width: 210, height: 74, rx: 3, class: 'dp-box dp-memory' });
  svg(mm, 'text', { x: 966, y: 106, class: 'dp-label' }, 'MM');
  view.texts.mmWord = svg(mm, 'text', { x: 1164, y: 106, class: 'dp-value', 'text-anchor': 'end', 'data-reg': 'MM[MAR]', 'data-value': '' }, '');
  svg(mm, 'text', { x: 966, y: 126, class: 'dp-small' }, 'MM[MAR]');
  // The request MAR := LBUS starts: a read (the next word may take MM[MAR])
  // or a write (the next word's LBUS is stored).
  wire(wires, [[1015, 66], [1015, 90]], ['mar'], { arrow: true });
  for (const [x, kind] of [[1040, 'READ'], [1104, 'WRITE']]) {
    svg(mm, 'rect', { x, y: 140, width: 60, height: 18, rx: 9, class: 'dp-choice', 'data-path': `mem:${kind}` });
    svg(mm, 'text', { x: x + 30, y: 153, class: 'dp-small', 'text-anchor': 'middle' }, kind);
  }
  wire(wires, [[960, 138], [LBUS_X, 138]], ['lbus:MM'], { arrow: true });
  svg(units, 'text', { x: 870, y: 134, class: 'dp-small' }, 'read');

  keep('IOBUS', valueBox(units, 960, 250, 110, 26, 'IOBUS'));
  wire(wires, [[LBUS_X, 258], [960, 258]], ['io:LDIO'], { arrow: true });
  wire(wires, [[960, 270], [LBUS_X, 270]], ['lbus:IOBUS'], { arrow: true });
  const reader = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'cardReader' });
  svg(reader, 'rect', { x: 1090, y: 190, width: 88, height: 50, rx: 3, class: 'dp-box dp-lit-box', 'data-path': 'io:INPUT' });
  svg(reader, 'text', { x: 1096, y: 205, class: 'dp-small' }, 'CARD READER');
  view.texts.reader = svg(reader, 'text', { x: 1096, y: 222, class: 'dp-small', 'data-device': 'cardReader' }, '');
  const printer = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'printer' });
  svg(printer, 'rect', { x: 1090, y: 290, width: 88, height: 50, rx: 3, class: 'dp-box dp-lit-box', 'data-path': 'io:OUTPUT' });
  svg(printer, 'text', { x: 1096, y: 305, class: 'dp-small' }, 'LINE PRINTER');
  view.texts.printer = svg(printer, 'text', { x: 1096, y: 322, class: 'dp-small', 'data-device': 'printer' }, '');
  wire(wires, [[1090, 228], [1076, 228], [1076, 250], [1070, 256]], ['io:INPUT'], { arrow: true });
  wire(wires, [[1070, 270], [1076, 276], [1076, 302], [1090, 302]], ['io:OUTPUT'], { arrow: true });
  svg(units, 'text', { x: 960, y: 244, class: 'dp-small' }, 'IOBUS');

  // The last microinstruction, in words, beside the data path.
  const summary = svg(units, 'g', { class: 'dp-unit', 'data-unit': 'summary' });
  svg(summary, 'text', { x: 900, y: 560, class: 'dp-label' }, 'LAST MICROINSTRUCTION');
  view.texts.lastAddress = svg(summary, 'text', { x: 900, y: 578, class: 'dp-small', 'data-last': 'address' }, '');
  view.texts.lastLines = [0, 1, 2, 3].map((i) => svg(summary, 'text', { x: 900, y: 596 + i * 16, class: 'dp-small' }, ''));

  view.svg = picture;
  view.wires = [...picture.querySelectorAll('[data-path]')];
  return view;
}

// ---- memory views -------------------------------------------------------------

function drawMemories(root) {
  const box = html(root, 'div', { class: 'dp-memories' });
  const cmBlock = html(box, 'div', { class: 'dp-memory-block' });
  html(cmBlock, 'h3', {}, 'CM around CMAR');
  const cmTable = html(cmBlock, 'table', { class: 'dp-table', 'data-memory': 'CM' });
  const mar = html(box, 'div', { class: 'dp-memory-block' });
  html(mar, 'h3', {}, 'MM around MAR');
  const marTable = html(mar, 'table', { class: 'dp-table', 'data-memory': 'MM-MAR' });
  const pc = html(box, 'div', { class: 'dp-memory-block' });
  html(pc, 'h3', {}, 'MM around PC');
  // The instruction in IR, when the loaded microprogram's source declares
  // its instruction set.
  const instruction = html(pc, 'p', { class: 'dp-instruction', 'data-instruction': '' }, '');
  const pcTable = html(pc, 'table', { class: 'dp-table', 'data-memory': 'MM-PC' });
  return { cmTable, marTable, pcTable, instruction };
}

function showInstruction(element, program) {
  const current = program ? program.current : null;
  const text = current && current.text ? current.text : '';
  element.textContent = text ? `IR ${current.word}: ${text}${current.address ? ` (at ${current.address})` : ''}` : '';
  element.setAttribute('data-instruction', text);
  element.hidden = text === '';
}

// A list's column headings, for those who read the table cell by cell.
function headings(table, names) {
  const row = html(html(table, 'thead', { class: 'dp-hidden-head' }), 'tr');
  for (const name of names) html(row, 'th', { scope: 'col' }, name);
  return html(table, 'tbody');
}

// `sourceOf(address)`, when given, is the label and source line of the
// word at a CM address (numbers) in the microprogram's source, or null:
// two columns more when any word of the list has one.
function fillCM(table, entries, sourceOf) {
  table.replaceChildren();
  const sources = entries.map((e) => (sourceOf ? sourceOf(parseInt(e.address, 16)) : null));
  const withSources = sources.some(Boolean);
  table = headings(table, ['marks', 'pointer', 'address', 'word', 'source', ...(withSources ? ['label', 'source line'] : [])]);
  entries.forEach((e, i) => {
    const row = html(table, 'tr', {
      'data-cm-address': e.address, 'data-break': e.break ? '1' : '0', 'data-trace': e.trace ? '1' : '0',
      class: [e.cmar ? 'dp-at-cmar' : '', e.last ? 'dp-at-last' : ''].join(' ').trim(),
    });
    const marks = (e.break ? 'B' : '') + (e.trace ? 'T' : '');
    html(row, 'td', { class: 'dp-mark', title: marks === '' ? '' : `${e.break ? 'break point' : ''} ${e.trace ? 'trace point' : ''}`.trim() }, marks);
    html(row, 'td', { class: 'dp-pointer' }, e.cmar ? 'CMAR\u25B6' : e.last ? 'last' : '');
    html(row, 'td', { class: 'dp-address' }, e.address);
    html(row, 'td', { class: 'dp-word' }, e.word);
    html(row, 'td', { class: 'dp-source' }, e.source);
    if (withSources) {
      html(row, 'td', { class: 'dp-cm-label' }, sources[i] ? sources[i].label : '');
      html(row, 'td', { class: 'dp-source-line' }, sources[i] ? sources[i].text : '');
    }
  });
}

function fillMM(table, windowed, marker) {
  table.replaceChildren();
  table = headings(table, ['pointer', 'address', 'word', 'instruction']);
  for (const e of windowed.words) {
    const here = marker === 'MAR' ? e.mar : e.pc;
    const row = html(table, 'tr', { 'data-mm-address': e.address, class: here ? 'dp-at-cmar' : '' });
    html(row, 'td', { class: 'dp-pointer' }, [e.mar ? 'MAR' : '', e.pc ? 'PC' : ''].filter(Boolean).join(' '));
    html(row, 'td', { class: 'dp-address' }, e.address);
    html(row, 'td', { class: 'dp-word' }, e.word);
    // The word as an instruction of the loaded microprogram's set; the
    // second word of one is marked as such.
    if (e.instruction || e.second) row.setAttribute('data-instruction', e.instruction || '');
    html(row, 'td', { class: e.second ? 'dp-source dp-second' : 'dp-source' },
      e.instruction || (e.second ? '\u2191 second word' : ''));
  }
  if (!windowed.inside) html(html(table, 'tr'), 'td', { colspan: 4, class: 'dp-note' }, `${marker} is outside MM (0-3FF)`);
}

// ---- controls -------------------------------------------------------------------

// Each button types console lines, as the operator would at the ">>" prompt:
// the R dialog continues where the machine stands with a step limit, or with
// no limit. The answers that say so are the console's, from the pictures'
// `machine` object (`layout()`, null before the first picture: the buttons
// wait for it). They type only at the prompt: while a run or another dialog
// goes on they are disabled (when the console tells, through atPrompt and
// 'torix5-state' events on window).
function drawControls(root, console_, layout) {
  const bar = html(root, 'div', { class: 'dp-controls' });
  const step = html(bar, 'button', { type: 'button', 'data-action': 'step' }, 'Step');
  const stepN = html(bar, 'button', { type: 'button', 'data-action': 'step-n' }, 'Step N');
  const count = html(bar, 'input', { type: 'number', min: '1', value: '10', 'aria-label': 'N', 'data-action': 'n' });
  const run = html(bar, 'button', { type: 'button', 'data-action': 'run' }, 'Run');
  const stop = html(bar, 'button', { type: 'button', 'data-action': 'stop' }, 'Stop');
  const note = html(bar, 'span', { class: 'dp-note' }, 'Buttons type R dialogs at the >> prompt.');
  const atPrompt = () => layout() !== null &&
    (typeof console_().atPrompt !== 'function' || console_().atPrompt());
  // The R dialog that continues with the step limit `limit`.
  const runFor = (limit) => {
    if (!atPrompt()) return;
    for (const line of ['R', layout().run.continue, String(limit)]) console_().typeLine(line);
  };
  step.addEventListener('click', () => runFor(1));
  stepN.addEventListener('click', () => {
    if (!atPrompt()) return;
    const n = Math.max(1, Math.min(layout().run.largestLimit, Math.trunc(Number(count.value)) || 1));
    count.value = String(n);
    runFor(n);
  });
  run.addEventListener('click', () => runFor(layout().run.noLimit));
  stop.addEventListener('click', () => console_().stop());
  const typing = [step, stepN, run];
  const guard = () => {
    const ready = atPrompt();
    for (const button of typing) button.disabled = !ready;
    bar.setAttribute('data-at-prompt', ready ? '1' : '0');
  };
  guard();
  // The largest limit, once the first picture tells it.
  const known = () => count.setAttribute('max', String(layout().run.largestLimit));
  return { note, guard, known };
}

// ---- updating -------------------------------------------------------------------

// Every value the drawing shows, by its console name.
function valuesOf(snapshot) {
  const values = { ...snapshot.registers, ...snapshot.buses, ...snapshot.flags };
  values.FSR = snapshot.registers.FSR;
  return values;
}

function activePaths(last) {
  const p = last.paths;
  const active = new Set();
  if (!last.ran) return active;
  if (p.lbus) { active.add('lbus'); active.add(`lbus:${p.lbus}`); }
  if (p.readTaken) active.add('lbus:MM');
  if (p.rbus) { active.add('rbus'); active.add(`rbus:${p.rbus}`); }
  if (p.alu) active.add('alu');
  if (p.alu || p.shift) active.add('abus');
  if (p.shift && p.shift !== 'NOSHIFT') active.add('shift');
  if (p.sbus) { active.add('sbus'); active.add(`sbus:${p.sbus}`); }
  if (p.memory) { active.add('mar'); active.add(`mem:${p.memory}`); }
  if (p.special) { active.add('special'); active.add(`spec:${p.special}`); }
  if (p.io) active.add(`io:${p.io}`);
  active.add('fetch');
  active.add('seq:any');
  if (p.choice) active.add(`seq:${p.choice}`);
  if (p.sequence === 'CALL' || p.sequence === 'RETURN') active.add('seq:stack');
  return active;
}

function describe(last) {
  const p = last.paths;
  if (!last.ran) return ['no microinstruction has run yet', '', '', ''];
  const ir = p.aluFromIr ? ' (from IR)' : '';
  return [
    `LBUS \u2190 ${p.lbus || '-'}${p.readTaken ? ' (read completed)' : ''}   RBUS \u2190 ${p.rbus || '-'}`,
    `ALU ${p.alu || '-'}${ir} carry-in ${p.carryIn}   shift ${p.shift || '-'}`,
    `SBUS \u2192 ${p.sbus || 'nowhere'}   memory ${p.memory || '-'}   spec ${p.special || '-'}${p.io ? ` (${p.io})` : ''}`,
    `${p.sequence}${p.condition ? ` ${p.condition}` : ''}: ${p.choice} \u2192 ${p.target}` +
      (p.conditionHeld >= 0 ? ` (condition ${p.conditionHeld ? 'true' : 'false'})` : '') +
      (p.undefined.length ? `   undefined: ${p.undefined.join(' ')}` : ''),
  ];
}

export function mountDataPathView(section, options = {}) {
  const doc = section.ownerDocument;
  if (!doc.querySelector('link[data-datapath-css]')) {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = new URL('./datapath.css', import.meta.url).href;
    link.setAttribute('data-datapath-css', '');
    doc.head.appendChild(link);
  }
  section.classList.add('dp-view');
  section.replaceChildren();
  const consoleApi = () => options.console ?? window.torix5;
  let layout = null;     // the first picture's `machine` object: what the drawing is made from
  const controls = drawControls(section, consoleApi, () => layout);
  // The last step in words, for those who cannot see the drawing: a screen
  // reader reads it when it changes.
  const summary = html(section, 'p', { class: 'dp-step-summary', 'aria-live': 'polite', 'data-summary': '' });
  const figure = html(section, 'div', { class: 'dp-figure' });
  let view = null;       // the drawing, made when the first picture arrives
  const memories = drawMemories(section);
  let previous = null;   // the values of the last picture
  let changed = new Set();
  let lastSnapshot = null;
  let sourceOf = null;   // the label and source line of a CM word (setSourceOf)

  function update(snapshot) {
    if (view === null) {
      layout = snapshot.machine;
      view = drawDataPath(figure, layout);
      controls.known();
      controls.guard();
    }
    const values = valuesOf(snapshot);
    // A value is marked while it differs from the picture before the last
    // one that changed anything, so the marks of a step stay through the
    // dialogs that follow it.
    if (previous) {
      const now = new Set(Object.keys(values).filter((k) => previous[k] !== values[k]));
      const stackNow = JSON.stringify(snapshot.cmarStack) !== previous.__stack;
      if (now.size > 0 || stackNow) changed = now;
    }
    for (const [name, node] of view.values) {
      const value = values[name] ?? '';
      node.textContent = value;
      node.setAttribute('data-value', value);
      node.setAttribute('data-changed', changed.has(name) ? '1' : '0');
      node.parentNode.classList.toggle('dp-changed', changed.has(name));
    }
    previous = { ...values, __stack: JSON.stringify(snapshot.cmarStack) };

    const stack = snapshot.cmarStack;
    view.texts.stackDepth.textContent = `depth ${stack.depth}`;
    view.texts.stackDepth.setAttribute('data-value', String(stack.depth));
    view.stackSlots.forEach((slot, level) => {
      const value = level < stack.depth ? stack.entries[level] : '';
      slot.textContent = value + (level === stack.depth - 1 ? ' \u25C0' : '');
      slot.setAttribute('data-value', value);
    });

    const cmarEntry = snapshot.cm.find((e) => e.cmar);
    view.texts.cmWord.textContent = cmarEntry ? cmarEntry.word : '----------';
    view.texts.cmWord.setAttribute('data-value', cmarEntry ? cmarEntry.word : '');
    view.texts.cmSource.textContent = cmarEntry ? `next: ${cmarEntry.source}` : 'CMAR is outside CM (0-3FF)';

    view.texts.mirWord.textContent = snapshot.mir.word;
    view.texts.mirWord.setAttribute('data-value', snapshot.mir.word);
    for (const f of snapshot.mir.fields) {
      const cell = view.fields.get(f.name);
      cell.cell.setAttribute('data-code', f.hex);
      cell.code.textContent = f.hex;
      cell.meaning.textContent = f.meaning;
    }

    const last = snapshot.last;
    const p = last.paths;
    view.texts.source.textContent = last.ran ? `${last.address || '(address not known)'}  ${last.source}` : '';
    view.texts.sequence.textContent = last.ran ? `${p.sequence} \u2192 ${p.target}` : '';
    view.texts.condition.textContent = p.condition
      ? `${p.condition} ${p.conditionHeld < 0 ? '(either way)' : p.conditionHeld ? 'true' : 'false'}` : '';
    view.texts.special.textContent = last.ran ? (p.special || 'none') : '';
    view.texts.alu.textContent = last.ran ? (p.alu || '?') : '';
    view.texts.shift.textContent = last.ran ? (p.shift || '?') : '';
    view.texts.lastAddress.textContent = last.ran
      ? `at ${last.address || '(address not known)'}  ${last.word}` : '';
    describe(last).forEach((line, i) => { view.texts.lastLines[i].textContent = line; });
    const said = last.ran
      ? [`Last microinstruction at ${last.address || '(address not known)'}: ${last.source}.`,
        ...describe(last).filter((line) => line).map((line) => `${line}.`),
        changed.size ? `Changed: ${[...changed].sort().map((name) => `${name} ${values[name]}`).join(', ')}.` : 'Nothing changed.']
      : ['No microinstruction has run yet.'];
    if (summary.textContent !== said.join(' ')) summary.textContent = said.join(' ');

    view.texts.memState.textContent = snapshot.memory.state;
    view.texts.memState.setAttribute('data-value', snapshot.memory.state);
    view.texts.ioState.textContent = snapshot.io.state;
    view.texts.ioState.setAttribute('data-value', snapshot.io.state);
    const marWord = snapshot.mm.aroundMAR.words.find((e) => e.mar);
    view.texts.mmWord.textContent = marWord ? marWord.word : '----';
    view.texts.mmWord.setAttribute('data-value', marWord ? marWord.word : '');
    const reader = snapshot.io.cardReader;
    const printer = snapshot.io.printer;
    // Short enough for the box up to six digits.
    view.texts.reader.textContent = reader.open ? `${reader.read} read` : 'closed';
    view.texts.printer.textContent = printer.open ? `${printer.written} out` : 'closed';

    const active = activePaths(last);
    for (const node of view.wires) {
      const on = node.getAttribute('data-path').split(' ').some((id) => active.has(id));
      node.classList.toggle('dp-active', on);
      node.setAttribute('data-active', on ? '1' : '0');
    }
    const root = section;
    root.setAttribute('data-ran', last.ran ? '1' : '0');
    for (const key of ['lbus', 'rbus', 'alu', 'shift', 'sbus', 'memory', 'special', 'io', 'sequence', 'condition', 'choice', 'target']) {
      root.setAttribute(`data-last-${key}`, String(p[key] ?? ''));
    }
    root.setAttribute('data-active-paths', [...active].sort().join(' '));
    root.setAttribute('data-last-held', String(p.conditionHeld));
    root.setAttribute('data-last-read-taken', p.readTaken ? '1' : '0');
    root.setAttribute('data-last-source', last.source);
    root.setAttribute('data-last-address', last.address);

    lastSnapshot = snapshot;
    fillCM(memories.cmTable, snapshot.cm, sourceOf);
    fillMM(memories.marTable, snapshot.mm.aroundMAR, 'MAR');
    fillMM(memories.pcTable, snapshot.mm.aroundPC, 'PC');
    showInstruction(memories.instruction, snapshot.program);
    root.setAttribute('data-instruction', snapshot.program ? snapshot.program.current.text : '');
    root.setAttribute('data-updates', String(Number(root.getAttribute('data-updates') || 0) + 1));
  }

  const listener = (event) => update(event.detail);
  window.addEventListener('torix5-view', listener);
  window.addEventListener('torix5-state', controls.guard);
  return {
    update,
    // The CM list shows each word's label and source line from `lookup`
    // (address -> {label, text} or null; null: none).
    setSourceOf(lookup) {
      sourceOf = lookup;
      if (lastSnapshot) fillCM(memories.cmTable, lastSnapshot.cm, sourceOf);
    },
    element: section,
    note: controls.note,
    unmount() {
      window.removeEventListener('torix5-view', listener);
      window.removeEventListener('torix5-state', controls.guard);
      section.replaceChildren();
    },
  };
}
