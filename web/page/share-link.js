// Share links in the page. Every rule of the link's format (its text, the
// container, file names, limits, messages) is the C++ of share/, compiled
// into the module torix5-share-page.js (share/page_api.cpp); this file gives it
// what the browser does: deflate and inflate with the compression streams,
// in the zlib form torix5-share's zlib makes and reads.
//
//   const links = shareLinks(module);     // module: the loaded torix5-share-page.js
//   await links.make({ base, title, files: [[name, bytes]], lines: [bytes] })
//     -> { link, warning }  (warning '' or the text for a link past ~8 KB)
//      | { problem: { fault, message } }
//   await links.open(link)
//     -> { contents: { title, files: [[name, bytes]], lines: [bytes] } }
//      | { problem: { fault, message } }
//
// Names and the title are strings (UTF-8 in the link); file contents and
// console lines are bytes (Uint8Array).

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder();

async function deflate(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The inflated bytes, or 'damaged' (the data is no whole zlib stream or fails
// its check), or 'too-large' (it inflates past `limit` bytes: stopped there).
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate')).getReader();
  const pieces = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        return 'too-large';
      }
      pieces.push(value);
    }
  } catch (e) {
    return 'damaged';
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) { out.set(piece, at); at += piece.length; }
  return out;
}

export function shareLinks(module) {
  const m = module;

  // Calls act(pointer, size) with the bytes copied into the module's memory.
  function withBytes(bytes, act) {
    const pointer = m._malloc(Math.max(bytes.length, 1));
    try {
      m.HEAPU8.set(bytes, pointer);
      return act(pointer, bytes.length);
    } finally {
      m._free(pointer);
    }
  }
  const view = (pointer, size) => m.HEAPU8.slice(pointer, pointer + size);
  const result = () => view(m._torix5_share_result(), m._torix5_share_result_size());
  const problem = () => ({
    fault: m.UTF8ToString(m._torix5_share_fault()),
    message: fromUtf8.decode(view(m._torix5_share_message(), m._torix5_share_message_size())),
  });

  async function make({ base = '', title = '', files = [], lines = [] }) {
    m._torix5_share_begin();
    withBytes(utf8.encode(title), (p, n) => m._torix5_share_set_title(p, n));
    for (const [name, bytes] of files) {
      withBytes(utf8.encode(name), (np, nn) => withBytes(bytes, (bp, bn) => m._torix5_share_add_file(np, nn, bp, bn)));
    }
    for (const line of lines) withBytes(line, (p, n) => m._torix5_share_add_line(p, n));
    if (m._torix5_share_pack() !== 0) return { problem: problem() };
    const compressed = await deflate(result());
    const failed = withBytes(utf8.encode(base), (bp, bn) =>
      withBytes(compressed, (cp, cn) => m._torix5_share_link(bp, bn, cp, cn)));
    if (failed !== 0) return { problem: problem() };
    const linkBytes = result();
    const link = fromUtf8.decode(linkBytes);
    let warning = '';
    if (m._torix5_share_past_comfortable()) {
      m._torix5_share_warning(linkBytes.length);
      warning = fromUtf8.decode(result());
    }
    return { link, warning };
  }

  async function open(link) {
    if (withBytes(utf8.encode(link), (p, n) => m._torix5_share_payload(p, n)) !== 0) return { problem: problem() };
    const inflated = await inflate(result(), m._torix5_share_max_unpacked());
    if (inflated === 'damaged') { m._torix5_share_damaged(); return { problem: problem() }; }
    if (inflated === 'too-large') { m._torix5_share_too_large(); return { problem: problem() }; }
    if (withBytes(inflated, (p, n) => m._torix5_share_unpack(p, n)) !== 0) return { problem: problem() };
    const title = fromUtf8.decode(view(m._torix5_share_title_text(), m._torix5_share_title_size()));
    const files = [];
    for (let i = 0; i < m._torix5_share_file_count(); ++i) {
      const name = fromUtf8.decode(view(m._torix5_share_file_name(i), m._torix5_share_file_name_size(i)));
      files.push([name, view(m._torix5_share_file_bytes(i), m._torix5_share_file_size(i))]);
    }
    const lines = [];
    for (let i = 0; i < m._torix5_share_line_count(); ++i) {
      lines.push(view(m._torix5_share_line(i), m._torix5_share_line_size(i)));
    }
    return { contents: { title, files, lines } };
  }

  return { make, open };
}
