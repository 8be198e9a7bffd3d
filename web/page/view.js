// Puts the data-path view (../datapath.js) on the page's #datapath section,
// with a button that hides and shows it. The program makes pictures of the
// machine only while the view is shown and the page is visible: a hidden
// view costs a run nothing. The choice is kept for the next visit.
import { mountDataPathView } from '../datapath.js';

export function mountView({ program, api, terminal }) {
  const section = document.getElementById('datapath');
  const bar = document.createElement('div');
  bar.className = 'bar datapath-bar';
  const toggle = document.createElement('button');
  toggle.type = 'button';
  toggle.id = 'datapath-toggle';
  bar.appendChild(toggle);
  section.before(bar);
  const view = mountDataPathView(section, { console: api });
  // The CM list's labels and source lines: those of the microprogram source
  // whose words are in CM (the one with the most words), from the worker.
  window.addEventListener('torix5-cm-sources', (event) => {
    const source = event.detail.sources[0];
    const words = source ? new Map(source.lines.map(([address, , label, text]) => [address, { label, text }])) : null;
    view.setSourceOf(words ? (address) => words.get(address) || null : null);
  });
  // A button that typed at the console gives the keyboard back to the
  // terminal, where the dialog it started goes on.
  section.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (button && button.dataset.action !== 'n') terminal.focus();
  });

  let hidden = false;
  try { hidden = localStorage.getItem('torix5-datapath-hidden') === '1'; } catch (e) { /* no storage: shown */ }

  function apply() {
    section.hidden = hidden;
    section.style.display = hidden ? 'none' : '';     // the view's own style sets display
    toggle.textContent = hidden ? 'Show the data path' : 'Hide the data path';
    toggle.setAttribute('aria-expanded', String(!hidden));
    program.showView(!hidden && document.visibilityState === 'visible');
  }
  toggle.addEventListener('click', () => {
    hidden = !hidden;
    try { localStorage.setItem('torix5-datapath-hidden', hidden ? '1' : '0'); } catch (e) { /* kept for this visit only */ }
    apply();
  });
  document.addEventListener('visibilitychange', apply);
  apply();
}
