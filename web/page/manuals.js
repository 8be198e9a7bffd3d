// The links to the manuals in the page's header (#manuals), from the
// build's manuals.json; a build without manuals shows none.
export async function mountManuals() {
  try {
    const response = await fetch('manuals.json');
    if (!response.ok) return;
    const nav = document.getElementById('manuals');
    for (const manual of await response.json()) {
      const link = document.createElement('a');
      link.href = manual.href;
      link.textContent = manual.title;
      link.target = '_blank';
      nav.appendChild(link);
    }
  } catch (e) { /* no manuals in this build */ }
}
