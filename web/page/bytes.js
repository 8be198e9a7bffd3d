// The console's bytes as the terminal shows them, and typed text as bytes.
//
// The byte A5 is the half-width middle dot it is on the console the program
// was written for; every other byte is the code point of its value (ASCII,
// control characters included).
const middleDot = '\uFF65';

export function bytesToText(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
  }
  return text.replace(/\xA5/g, middleDot);
}

// A typed line as bytes: the middle dot back to A5, characters up to FF as
// one byte each, any other character in UTF-8.
export function textToBytes(text) {
  const out = [];
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (code === 0xFF65) out.push(0xA5);
    else if (code < 0x100) out.push(code);
    else out.push(...new TextEncoder().encode(ch));
  }
  return new Uint8Array(out);
}
