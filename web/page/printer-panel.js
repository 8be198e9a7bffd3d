// The printer panel (#printer): what the program has printed, the folder's
// KOBU.LPT, kept scrolled to its end.
import { bytesToText } from './bytes.js';

export const printerFile = 'KOBU.LPT';

export function mountPrinterPanel({ folder }) {
  const box = document.getElementById('printer');
  function render() {
    const bytes = folder.get(printerFile);
    const text = bytes ? bytesToText(bytes).replace(/\r\n/g, '\n') : '';
    if (box.textContent !== text) {
      box.textContent = text;
      box.scrollTop = box.scrollHeight;
    }
  }
  folder.onChange(({ name }) => { if (name === null || name === printerFile) render(); });
  render();
}
