// The page's line above the console for what goes wrong around the program
// (storage refused, a file that cannot be uploaded), and the state line
// beside the Stop button.
const $ = (id) => document.getElementById(id);

export function notice(text) {
  const box = $('notice');
  box.textContent = text;
  box.hidden = false;
}

export function setState(text) {
  $('state').textContent = text;
}
