// The workbench's panes on a wide screen: the editor and the folder on the
// left, the terminal and the data-path view on the right, each pair and the
// two sides divided by a bar that a pointer drags or the arrow keys move
// (each bar is a focusable separator). The sizes are kept for the next visit.
// The layout itself is the style sheet's (editor.css); below its width the
// panes simply follow each other.
const storageKey = 'torix5-panes';
// Each bar: the CSS variable it sets on #workbench, in percent of its
// column or row, and the limits that keep every pane usable.
const bars = [
  { id: 'split-sides', variable: '--left-width', axis: 'x', of: '#panels', min: 25, max: 60, initial: 40 },
  { id: 'split-left', variable: '--editor-height', axis: 'y', of: '#left-column', min: 30, max: 85, initial: 64 },
  { id: 'split-right', variable: '--terminal-height', axis: 'y', of: '#right-column', min: 20, max: 80, initial: 48 },
];

export function mountPanes({ terminal }) {
  const workbench = document.getElementById('panels');
  // On a wide screen the terminal fills its pane; narrower, the panes stand
  // one under the other and the terminal's box grows with its rows.
  const wide = window.matchMedia('(min-width: 900px)');
  const onResize = () => terminal.fillHeight(wide.matches);
  wide.addEventListener('change', onResize);
  let kept = {};
  try { kept = JSON.parse(localStorage.getItem(storageKey) || '{}') || {}; } catch (e) { kept = {}; }

  function set(bar, percent) {
    const value = Math.min(bar.max, Math.max(bar.min, percent));
    workbench.style.setProperty(bar.variable, `${value}%`);
    const separator = document.getElementById(bar.id);
    separator.setAttribute('aria-valuenow', String(Math.round(value)));
    kept[bar.id] = value;
    return value;
  }
  function keep() {
    try { localStorage.setItem(storageKey, JSON.stringify(kept)); } catch (e) { /* kept for this visit only */ }
  }

  for (const bar of bars) {
    const separator = document.getElementById(bar.id);
    if (!separator) continue;
    separator.setAttribute('aria-valuemin', String(bar.min));
    separator.setAttribute('aria-valuemax', String(bar.max));
    set(bar, typeof kept[bar.id] === 'number' ? kept[bar.id] : bar.initial);

    separator.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      separator.setPointerCapture(event.pointerId);
      const box = document.querySelector(bar.of).getBoundingClientRect();
      const move = (e) => {
        const percent = bar.axis === 'x'
          ? ((e.clientX - box.left) / box.width) * 100
          : ((e.clientY - box.top) / box.height) * 100;
        set(bar, percent);
        onResize();
      };
      const up = () => {
        separator.removeEventListener('pointermove', move);
        separator.removeEventListener('pointerup', up);
        keep();
      };
      separator.addEventListener('pointermove', move);
      separator.addEventListener('pointerup', up);
    });
    separator.addEventListener('keydown', (event) => {
      const step = event.shiftKey ? 10 : 2;
      const keys = bar.axis === 'x' ? { ArrowLeft: -step, ArrowRight: step } : { ArrowUp: -step, ArrowDown: step };
      if (event.key in keys) {
        set(bar, kept[bar.id] + keys[event.key]);
      } else if (event.key === 'Home' || event.key === 'End') {
        set(bar, event.key === 'Home' ? bar.min : bar.max);
      } else {
        return;
      }
      event.preventDefault();
      keep();
      onResize();
    });
  }
  // Any change of a pane's size (the window, a bar) refits what needs it.
  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(() => onResize());
    for (const id of ['editor-panel', 'console-panel']) {
      const pane = document.getElementById(id);
      if (pane) observer.observe(pane);
    }
  }
  window.addEventListener('resize', onResize);
  onResize();
}
