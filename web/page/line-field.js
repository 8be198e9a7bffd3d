// The line field under the terminal (#line-form), shown on phones and touch
// screens: a line typed there and sent goes to the console as if typed at
// the terminal. Arrow keys Up and Down in it recall the lines sent.
export function mountLineField({ api, terminal }) {
  const form = document.getElementById('line-form');
  const field = document.getElementById('line-input');
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    api.typeLine(field.value);
    field.value = '';
    field.focus();
  });
  let back = 0;
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    const lines = terminal.history();
    back = event.key === 'ArrowUp' ? Math.min(lines.length, back + 1) : Math.max(0, back - 1);
    field.value = back === 0 ? '' : lines[lines.length - back];
    event.preventDefault();
  });
  form.addEventListener('submit', () => { back = 0; });
}
