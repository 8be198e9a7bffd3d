// The exercise panel (#exercise-panel, beside the terminal): a workspace's
// EXERCISE.md, the task a teacher's link brings, rendered from Markdown.
// The file is outside input, so nothing in it reaches the page as markup:
// markdown-it with HTML off shows tags as text, its link check refuses
// javascript:, vbscript:, file: and data: addresses, images are left out
// (their text shown instead, so the file makes the browser fetch nothing),
// and links open in a new tab that does not see this page.
export const exerciseFile = 'EXERCISE.md';

// markdown-it is a chunk of its own, fetched the first time a workspace
// holds an exercise, so the page does not wait for it.
let markdown = null;
async function markdownRenderer() {
  if (markdown) return markdown;
  const { default: MarkdownIt } = await import('markdown-it');
  const md = new MarkdownIt({ html: false, linkify: false, typographer: false });
  md.disable('image');
  const defaultLinkOpen = md.renderer.rules.link_open ||
    ((tokens, at, options, env, self) => self.renderToken(tokens, at, options));
  md.renderer.rules.link_open = (tokens, at, options, env, self) => {
    tokens[at].attrSet('target', '_blank');
    tokens[at].attrSet('rel', 'noopener noreferrer');
    return defaultLinkOpen(tokens, at, options, env, self);
  };
  markdown = md;
  return markdown;
}

export async function renderExercise(bytes) {
  return (await markdownRenderer()).render(new TextDecoder().decode(bytes));
}

export function mountExercisePanel({ folder }) {
  const panel = document.getElementById('exercise-panel');
  const body = document.getElementById('exercise');
  let shown = null;
  async function render() {
    const bytes = folder.get(exerciseFile);
    if (bytes === shown) return;
    shown = bytes;
    if (!bytes) {
      panel.hidden = true;
      body.innerHTML = '';
      return;
    }
    const html = await renderExercise(bytes);
    if (shown !== bytes) return;       // another file came meanwhile
    body.innerHTML = html;
    panel.hidden = false;
  }
  folder.onChange(({ name }) => { if (name === null || name === exerciseFile) render(); });
  render();
}
