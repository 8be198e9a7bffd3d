// The exercise panel (#exercise-panel, beside the terminal): a workspace's
// EXERCISE.md, the task a teacher's link brings, rendered from Markdown.
// The file is outside input, so nothing in it reaches the page as markup:
// markdown-it with HTML off shows tags as text, its link check refuses
// javascript:, vbscript:, file: and data: addresses, images are left out
// (their text shown instead, so the file makes the browser fetch nothing),
// and links open in a new tab that does not see this page.
import MarkdownIt from 'markdown-it';

export const exerciseFile = 'EXERCISE.md';

const markdown = new MarkdownIt({ html: false, linkify: false, typographer: false });
markdown.disable('image');
const defaultLinkOpen = markdown.renderer.rules.link_open ||
  ((tokens, at, options, env, self) => self.renderToken(tokens, at, options));
markdown.renderer.rules.link_open = (tokens, at, options, env, self) => {
  tokens[at].attrSet('target', '_blank');
  tokens[at].attrSet('rel', 'noopener noreferrer');
  return defaultLinkOpen(tokens, at, options, env, self);
};

export function renderExercise(bytes) {
  return markdown.render(new TextDecoder().decode(bytes));
}

export function mountExercisePanel({ folder }) {
  const panel = document.getElementById('exercise-panel');
  const body = document.getElementById('exercise');
  let shown = null;
  function render() {
    const bytes = folder.get(exerciseFile);
    if (bytes === shown) return;
    shown = bytes;
    panel.hidden = !bytes;
    body.innerHTML = bytes ? renderExercise(bytes) : '';
  }
  folder.onChange(({ name }) => { if (name === null || name === exerciseFile) render(); });
  render();
}
