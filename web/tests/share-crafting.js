// Links no maker would make, for the share tests (share-link.test.js,
// share-page.test.js): a container as web/README.md describes it, packed
// with node's zlib and written into a link of the page at `base`.
'use strict';
const zlib = require('node:zlib');

function container({ title = '', files = [], lines = [] }) {
  const parts = [];
  const text = (b) => { const n = Buffer.alloc(4); n.writeUInt32LE(b.length); parts.push(n, Buffer.from(b)); };
  const count = (c) => { const n = Buffer.alloc(4); n.writeUInt32LE(c); parts.push(n); };
  text(Buffer.from(title));
  count(files.length);
  for (const [name, content] of files) { text(Buffer.from(name, 'latin1')); text(content); }
  count(lines.length);
  for (const line of lines) text(Buffer.from(line, 'latin1'));
  return Buffer.concat(parts);
}

// The link of the page at `base` whose data is `compressed`, as it is.
function linkOf(base, compressed) {
  const data = Buffer.from(compressed).toString('base64url');
  return `${base}#share/1/${data.length}/${data}`;
}

const craft = (base, contents) => linkOf(base, zlib.deflateSync(container(contents)));

module.exports = { container, linkOf, craft };
