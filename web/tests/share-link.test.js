// Share links made and opened the page's way (web/page/share-link.js: the
// link's rules compiled to build-web/torix5-share-page.js, compression by the
// compression streams, here node's) against the native build/torix5-share,
// both ways: the same files, lines and title come out, and a bad link gets
// the same message from both. The page itself is tested in chromium
// (share-page.test.js).
'use strict';
const { test, before } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const crafting = require('./share-crafting.js');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..', '..');
const native = path.join(root, 'build', 'torix5-share');
const base = 'https://example.org/torix5/';

let links;
before(async () => {
  const module = await require(path.join(root, 'build-web', 'torix5-share-page.js'))();
  const { shareLinks } = await import(path.join(root, 'web', 'page', 'share-link.js'));
  links = shareLinks(module);
});

function share(args, input) {
  const result = spawnSync(native, args, { input: input || '', maxBuffer: 1 << 26 });
  return { status: result.status, out: result.stdout.toString('latin1'), err: result.stderr.toString() };
}

const scratch = () => fs.mkdtempSync(path.join(os.tmpdir(), 'torix5-share-'));
const bytes = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
const utf8 = (text) => new Uint8Array(Buffer.from(text, 'utf8'));
const allBytes = new Uint8Array(768).map((_, i) => i % 256);

test('a link made the page\'s way unpacks natively to the same bytes, lines and title', async () => {
  const files = [
    ['isa.cm', new Uint8Array(fs.readFileSync(path.join(root, 'examples', 'isa', 'isa.cm')))],
    ['bytes.bin', allBytes],
    ['Übung 1.asm', utf8('; Übung\r\n.cm\r\n')],
    ['empty', new Uint8Array(0)],
  ];
  const lines = [bytes('L'), bytes('isa.cm'), bytes('Y'), bytes(''), bytes('\xA5 middle dot')];
  const made = await links.make({ base, title: 'Übung 1 — the adder', files, lines });
  assert.ok(made.link, JSON.stringify(made.problem));
  assert.ok(made.link.startsWith(base + '#share/1/'), made.link);
  assert.strictEqual(made.warning, '');

  const dir = scratch();
  try {
    const out = path.join(dir, 'unpacked');
    const unpacked = share(['unpack', made.link, out, '--lines', path.join(dir, 'lines.txt')]);
    assert.strictEqual(unpacked.status, 0, unpacked.err);
    assert.deepStrictEqual(fs.readdirSync(out).sort(), files.map(([name]) => name).sort());
    for (const [name, content] of files) {
      assert.deepStrictEqual(new Uint8Array(fs.readFileSync(path.join(out, name))), content, name);
    }
    assert.strictEqual(fs.readFileSync(path.join(dir, 'lines.txt'), 'latin1'), 'L\nisa.cm\nY\n\n\xA5 middle dot\n');
    assert.ok(Buffer.from(unpacked.out, 'latin1').toString('utf8').startsWith('Title: Übung 1 — the adder\n4 files:\n'),
      unpacked.out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a link made natively opens the page\'s way with the same bytes, lines and title', async () => {
  const dir = scratch();
  try {
    const names = [['isa', 'isa.cm'], ['hello', 'hello.mm'], ['copy', 'KOBU.CRD']];
    const paths = names.map(([demo, name]) => path.join(root, 'examples', demo, name));
    fs.writeFileSync(path.join(dir, 'all.bin'), allBytes);
    const made = share(['make', '--base', base, '--title', 'Hello', ...paths, path.join(dir, 'all.bin'),
      '--line', 'L', '--line', '', '--line', 'R']);
    assert.strictEqual(made.status, 0, made.err);
    const opened = await links.open(made.out.trim());
    assert.ok(opened.contents, JSON.stringify(opened.problem));
    assert.strictEqual(opened.contents.title, 'Hello');
    assert.deepStrictEqual(opened.contents.files.map(([name]) => name), ['isa.cm', 'hello.mm', 'KOBU.CRD', 'all.bin']);
    opened.contents.files.forEach(([name, content], i) => {
      const expected = i < paths.length ? fs.readFileSync(paths[i]) : allBytes;
      assert.deepStrictEqual(content, new Uint8Array(expected), name);
    });
    assert.deepStrictEqual(opened.contents.lines, [bytes('L'), bytes(''), bytes('R')]);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

const linkOf = (compressed) => crafting.linkOf(base, compressed);
const craft = (contents) => crafting.craft(base, contents);

test('every kind of bad link: the page\'s way and the native program say the same', async () => {
  const good = craft({ files: [['a.mm', Buffer.from('MM\r\n0100  EC00\r\n')]], lines: ['R'] });
  const changed = good.slice(0, -6) + (good.at(-6) === 'A' ? 'B' : 'A') + good.slice(-5);
  const many = Array.from({ length: 65 }, (_, i) => [`f${i}`, Buffer.alloc(0)]);
  const cases = [
    ['no share part', base, 'not-a-link', 'This is not a share link'],
    ['cut short', good.slice(0, -10), 'truncated', 'The link is cut short: it has '],
    ['a changed character', changed, 'corrupted', 'The link is damaged: its data does not unpack'],
    ['a character no link holds', good.slice(0, -3) + '!' + good.slice(-2), 'corrupted', 'The link is damaged: character '],
    ['a newer format', `${base}#share/2/4/AAAA`, 'unknown-version', 'The link is in share format 2, '],
    ['more data than a link has', `${base}#share/1/70000/AAAA`, 'too-large', 'The link is too large: it has 70000 '],
    ['unpacks to too much', linkOf(zlib.deflateSync(Buffer.alloc(5 << 20))), 'too-large',
      'The link is too large: it unpacks to more than 4194304 bytes'],
    ['a path up the tree', craft({ files: [['../x', Buffer.from('x')]] }), 'path-in-name', '"../x" is a path'],
    ['an absolute path', craft({ files: [['/etc/x', Buffer.from('x')]] }), 'path-in-name', '"/etc/x" is a path'],
    ['a name no folder holds', craft({ files: [['a\nb', Buffer.from('x')]] }), 'bad-name',
      '"a\\x0Ab" is not a name a folder can hold'],
    ['too many files', craft({ files: many }), 'too-many-files', 'The link holds 65 files'],
    ['two files of one name', craft({ files: [['a', Buffer.from('1')], ['a', Buffer.from('2')]] }), 'same-name-twice',
      'Two files are named "a"'],
    ['a line of two', craft({ lines: ['R\n0'] }), 'bad-line', 'Console line 1 holds a line end'],
  ];
  for (const [what, link, fault, start] of cases) {
    const opened = await links.open(link);
    assert.ok(opened.problem, what);
    assert.strictEqual(opened.problem.fault, fault, what);
    assert.ok(opened.problem.message.startsWith(start), `${what}: ${opened.problem.message}`);
    const shown = share(['show', link]);
    assert.strictEqual(shown.status, 1, what);
    assert.strictEqual(shown.err, `torix5-share: ${opened.problem.message}\n`, what);
  }
});

// Bytes that do not compress, the same every run.
function noise(size, seed) {
  let state = seed;
  return new Uint8Array(size).map(() => { state = (Math.imul(state, 1103515245) + 12345) >>> 0; return state >>> 24; });
}

test('making: the limits and the rules are the native program\'s', async () => {
  // Random bytes do not compress: about 8.3 K characters, past the ~8 KB
  // that mail and chat carry well.
  const long = await links.make({ base, files: [['noise', noise(6200, 1)]] });
  assert.ok(long.link);
  assert.strictEqual(long.warning, `The link is ${long.link.length} characters long: mail and chat carry links well ` +
    'up to about 8 KB (8192 characters) and may cut a longer one.');
  const tooLong = await links.make({ base, files: [['noise', noise(50000, 2)]] });
  assert.ok(tooLong.problem);
  assert.strictEqual(tooLong.problem.fault, 'too-large');
  assert.match(tooLong.problem.message, /^The link would have \d+ characters of data: a link has at most 65536\. Leave out some files\.$/);

  for (const [what, contents, fault] of [
    ['a path', { files: [['../up', bytes('x')]] }, 'path-in-name'],
    ['a control character', { files: [['a\tb', bytes('x')]] }, 'bad-name'],
    ['one name twice', { files: [['x', bytes('1')], ['x', bytes('2')]] }, 'same-name-twice'],
    ['a title of two lines', { title: 'a\nb' }, 'bad-title'],
    ['a line with its end', { lines: [bytes('R\r')] }, 'bad-line'],
  ]) {
    const made = await links.make({ base, ...contents });
    assert.ok(made.problem, what);
    assert.strictEqual(made.problem.fault, fault, what);
  }
});
