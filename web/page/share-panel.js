// Share links in the page: the Share button's dialog (#share-dialog), which
// makes a link of files of the folder and console lines, and the opening of
// a link the page was given (its address's part after the #), which shows
// what the link holds (#link-dialog) and, on the student's yes, puts its
// files into a new workspace and types its lines from the >> prompt on.
// The link's rules and messages are the C++ of share/ (share-link.js).
import './share.css';
import { shareLinks } from './share-link.js';
import { bytesToText, textToBytes } from './bytes.js';

// The module with the link's rules, loaded when first needed: a script of
// the build (torix5-share-page.js) that defines createTorix5Share.
let linksPromise = null;
function loadLinks() {
  if (!linksPromise) {
    linksPromise = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'torix5-share-page.js';
      script.onload = () => resolve(window.createTorix5Share());
      script.onerror = () => reject(new Error('torix5-share-page.js could not be loaded'));
      document.head.appendChild(script);
    }).then((module) => shareLinks(module));
    linksPromise.catch(() => { linksPromise = null; });
  }
  return linksPromise;
}

// A console line as the terminal shows it, with control characters made
// visible as \xNN, so that a line from a link cannot drive the terminal.
function visibleLine(bytes) {
  return bytesToText(bytes).replace(/[\x00-\x1F\x7F-\x9F]/g,
    (c) => '\\x' + c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0'));
}

// The name a link's workspace gets when its link has no title.
const untitled = 'Shared link';

// The page's address without its part after the #.
const pageAddress = () => location.href.split('#')[0];

export function mountSharePanel({ folder, program, terminal, api }) {
  const $ = (id) => document.getElementById(id);

  // ---- making a link ----
  const shareDialog = $('share-dialog');

  // The files a link takes by default: what the session has read (load
  // files, the card deck), the sources of the load files (NAME.asm beside
  // NAME.cm or NAME.mm), and the card deck.
  function defaultFiles() {
    const picked = new Set();
    for (const name of program.filesRead()) {
      if (folder.get(name) === undefined) continue;
      picked.add(name);
      const source = name.replace(/\.(cm|mm)$/i, '.asm');
      if (source !== name && folder.get(source) !== undefined) picked.add(source);
    }
    if (folder.get('KOBU.CRD') !== undefined) picked.add('KOBU.CRD');
    return picked;
  }

  function openShareDialog() {
    const picked = defaultFiles();
    const list = $('share-files');
    list.textContent = '';
    for (const name of folder.names()) {
      const item = document.createElement('li');
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.value = name;
      box.checked = picked.has(name);
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = `${folder.get(name).length} B`;
      label.append(box, ' ', name);
      item.append(label, size);
      list.appendChild(item);
    }
    $('share-title').value = folder.current() ? folder.current().name : '';
    $('share-lines').value = program.linesSent().map(bytesToText).join('\n');
    $('share-with-lines').checked = false;
    $('share-problem').hidden = true;
    $('share-result').hidden = true;
    shareDialog.showModal();
  }

  async function makeLink() {
    const files = [...$('share-files').querySelectorAll('input:checked')]
      .map((box) => [box.value, folder.get(box.value)])
      .filter(([, bytes]) => bytes !== undefined);
    let lines = [];
    if ($('share-with-lines').checked) {
      lines = $('share-lines').value.split('\n');
      if (lines[lines.length - 1] === '') lines.pop();   // the text's own last line end
      lines = lines.map(textToBytes);
    }
    const problem = $('share-problem');
    const result = $('share-result');
    let made;
    try {
      const links = await loadLinks();
      made = await links.make({ base: pageAddress(), title: $('share-title').value, files, lines });
    } catch (e) {
      made = { problem: { message: 'The link could not be made: ' + e.message } };
    }
    if (made.problem) {
      problem.textContent = made.problem.message + ' No link was made.';
      problem.hidden = false;
      result.hidden = true;
      return;
    }
    problem.hidden = true;
    $('share-link').value = made.link;
    $('share-length').textContent = String(made.link.length);
    $('share-warning').textContent = made.warning;
    $('share-warning').hidden = !made.warning;
    result.hidden = false;
    // The link selected, for Ctrl-C or the Copy button.
    $('share-link').focus();
    $('share-link').select();
  }

  $('share').addEventListener('click', openShareDialog);
  $('share-make').addEventListener('click', makeLink);
  $('share-close').addEventListener('click', () => shareDialog.close());
  $('share-copy').addEventListener('click', async () => {
    const field = $('share-link');
    field.select();
    try { await navigator.clipboard.writeText(field.value); } catch (e) { document.execCommand('copy'); }
  });

  // ---- opening a link ----
  const linkDialog = $('link-dialog');
  let offered = null;            // the contents the dialog offers

  // Types the link's lines: the first at the >> prompt, each further one
  // when the program asks for its next line; stops when the session ends
  // or the workspace changes.
  async function typeLines(lines, workspace) {
    const settled = (test) => new Promise((resolve) => {
      const check = () => {
        if (folder.current()?.id !== workspace || program.ended()) resolve(false);
        else if (test()) resolve(true);
        else setTimeout(check, 20);
      };
      check();
    });
    let asked = program.waits();
    for (let i = 0; i < lines.length; ++i) {
      if (!await settled(() => (i === 0 ? api.atPrompt() : program.waits() > asked))) return;
      asked = program.waits();
      const text = bytesToText(lines[i]);
      const shown = visibleLine(lines[i]);
      if (shown === text) {
        api.typeLine(text);
      } else {
        terminal.write(shown + '\r\n');
        program.sendLine(text);
      }
    }
  }

  function showProblem(message) {
    offered = null;
    $('link-heading').textContent = 'This link cannot be opened';
    $('link-contents').hidden = true;
    $('link-problem').textContent = message + ' No workspace was changed.';
    $('link-problem').hidden = false;
    $('link-open').hidden = true;
    $('link-cancel').textContent = 'Close';
    linkDialog.showModal();
  }

  function showContents(contents) {
    offered = contents;
    $('link-heading').textContent = 'Open this link?';
    $('link-contents').hidden = false;
    $('link-problem').hidden = true;
    $('link-open').hidden = false;
    $('link-cancel').textContent = 'Cancel';
    $('link-title').textContent = contents.title ? `\u201C${contents.title}\u201D` : '';
    $('link-title').hidden = !contents.title;
    $('link-workspace').textContent = contents.title || untitled;
    const body = $('link-files').querySelector('tbody');
    body.textContent = '';
    for (const [name, bytes] of contents.files) {
      const row = document.createElement('tr');
      const nameCell = document.createElement('td');
      nameCell.textContent = name;
      const sizeCell = document.createElement('td');
      sizeCell.textContent = String(bytes.length);
      row.append(nameCell, sizeCell);
      body.appendChild(row);
    }
    $('link-files').hidden = contents.files.length === 0;
    $('link-lines').textContent = contents.lines.map(visibleLine).join('\n');
    $('link-lines-part').hidden = contents.lines.length === 0;
    linkDialog.showModal();
  }

  // The page's address holds a share link: show it, once. Any other part
  // after the # is left alone.
  async function openFromAddress() {
    if (location.hash.length <= 1) return;
    let opened;
    try {
      opened = await (await loadLinks()).open(location.href);
    } catch (e) {
      opened = { problem: { fault: 'page', message: 'The link could not be read: ' + e.message } };
    }
    if (opened.problem && opened.problem.fault === 'not-a-link') return;
    history.replaceState(null, '', pageAddress());
    if (opened.problem) showProblem(opened.problem.message);
    else showContents(opened.contents);
  }

  $('link-cancel').addEventListener('click', () => { offered = null; linkDialog.close(); });
  linkDialog.addEventListener('cancel', () => { offered = null; });
  $('link-open').addEventListener('click', async () => {
    const contents = offered;
    offered = null;
    linkDialog.close();
    if (!contents) return;
    const id = await folder.createWorkspace(contents.title || untitled, contents.files);
    if (id === undefined) return;
    terminal.focus();
    typeLines(contents.lines, id);
  });
  window.addEventListener('hashchange', openFromAddress);

  return { openFromAddress };
}
