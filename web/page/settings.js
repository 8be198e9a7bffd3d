// The display settings in the page's header: the theme (as the system, or
// light, dark, high contrast), the type size (the buttons A− and A+, or
// Ctrl-+ and Ctrl--; terminal, panels and view together) and the terminal's
// screen-reader mode. They are kept in the browser for the next visit.
const scales = [0.8, 0.9, 1, 1.15, 1.3, 1.5, 1.75, 2];
const baseFontSize = 14;       // the terminal's type at 100 %

function kept(name, fallback) {
  try { return localStorage.getItem(name) ?? fallback; } catch (e) { return fallback; }
}
function keep(name, value) {
  try { localStorage.setItem(name, value); } catch (e) { /* kept for this visit only */ }
}

// The terminal's colours from the theme's variables.
function terminalTheme() {
  const style = getComputedStyle(document.documentElement);
  const value = (name) => style.getPropertyValue(name).trim();
  return {
    background: value('--term-bg'), foreground: value('--term-fg'),
    cursor: value('--term-cursor'), selectionBackground: value('--term-selection'),
  };
}

function keptChoices() {
  let scaleAt = Number(kept('torix5-scale', String(scales.indexOf(1))));
  if (!(scaleAt >= 0 && scaleAt < scales.length)) scaleAt = scales.indexOf(1);
  return { theme: kept('torix5-theme', 'system'), scaleAt, reader: kept('torix5-reader', '0') === '1' };
}

// The kept theme and type size on the page, before anything is drawn, and
// the terminal's options that follow from them.
export function applyKeptSettings() {
  const { theme, scaleAt, reader } = keptChoices();
  const root = document.documentElement;
  root.dataset.theme = theme;
  root.style.setProperty('--scale', String(scales[scaleAt]));
  return { theme: terminalTheme(), fontSize: Math.round(baseFontSize * scales[scaleAt]), screenReaderMode: reader };
}

export function mountSettings({ terminal }) {
  const $ = (id) => document.getElementById(id);
  const root = document.documentElement;
  const themeChoice = $('theme');
  let { theme, scaleAt, reader } = keptChoices();

  function apply() {
    root.dataset.theme = theme;
    themeChoice.value = theme;
    const scale = scales[scaleAt];
    root.style.setProperty('--scale', String(scale));
    $('scale').textContent = `${Math.round(scale * 100)}%`;
    $('smaller').disabled = scaleAt === 0;
    $('larger').disabled = scaleAt === scales.length - 1;
    $('reader').checked = reader;
    const meta = document.querySelector('meta[name="theme-color"]');
    if (meta) meta.content = getComputedStyle(root).getPropertyValue('--bg').trim();
    terminal.setOptions({
      theme: terminalTheme(), fontSize: Math.round(baseFontSize * scale), screenReaderMode: reader,
    });
  }
  // The controls show the choices; the page and terminal have them already.
  function show() {
    themeChoice.value = theme;
    $('scale').textContent = `${Math.round(scales[scaleAt] * 100)}%`;
    $('smaller').disabled = scaleAt === 0;
    $('larger').disabled = scaleAt === scales.length - 1;
    $('reader').checked = reader;
  }
  function setScale(at) {
    scaleAt = Math.max(0, Math.min(scales.length - 1, at));
    keep('torix5-scale', String(scaleAt));
    apply();
  }

  themeChoice.addEventListener('change', () => { theme = themeChoice.value; keep('torix5-theme', theme); apply(); });
  $('smaller').addEventListener('click', () => setScale(scaleAt - 1));
  $('larger').addEventListener('click', () => setScale(scaleAt + 1));
  $('reader').addEventListener('change', () => { reader = $('reader').checked; keep('torix5-reader', reader ? '1' : '0'); apply(); });
  // Ctrl-+ and Ctrl--: the page's own type size instead of the browser's zoom.
  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
    if (event.key === '+' || event.key === '=') { event.preventDefault(); setScale(scaleAt + 1); }
    else if (event.key === '-') { event.preventDefault(); setScale(scaleAt - 1); }
  }, { capture: true });
  // Following the system: its change of preference shows at once.
  window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => { if (theme === 'system') apply(); });
  show();
}
