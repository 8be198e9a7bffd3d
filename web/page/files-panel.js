// The folder panel (#files-panel): the folder's files with their sizes, a
// file's name (a button) downloads the file, × deletes it; Upload and
// dropping files (on the panel or the terminal) add files; "Restore starting
// files" puts the examples' files back, asking before it overwrites one the
// operator changed.
import { folderName, maxUpload } from './folder.js';
import { notice } from './notice.js';

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

async function upload(folder, files) {
  for (const file of files) {
    const name = folderName(file.name);
    if (!name) { notice(`${file.name}: not a name the folder can hold.`); continue; }
    if (file.size > maxUpload) {
      notice(`${name} is ${file.size} bytes: the browser's folder takes files up to ${maxUpload} bytes.`);
      continue;
    }
    try {
      folder.put(name, new Uint8Array(await file.arrayBuffer()), 'page');
    } catch (e) {
      notice(`${name} could not be read: ${e && e.message}`);
    }
  }
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

export function mountFilesPanel({ folder }) {
  const $ = (id) => document.getElementById(id);
  const list = $('files');

  function render() {
    list.textContent = '';
    for (const name of folder.names()) {
      const item = document.createElement('li');
      item.dataset.name = name;
      const link = document.createElement('button');
      link.type = 'button';
      link.className = 'name';
      link.textContent = name;
      link.title = 'Download ' + name;
      link.addEventListener('click', () => { const bytes = folder.get(name); if (bytes) download(name, bytes); });
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = folder.get(name).length + ' B';
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = '\u00D7';
      remove.title = 'Delete ' + name;
      remove.setAttribute('aria-label', 'Delete ' + name);
      remove.className = 'delete';
      remove.addEventListener('click', () => folder.remove(name, 'page'));
      item.append(link, size, remove);
      list.appendChild(item);
    }
  }
  folder.onChange(render);

  $('upload-button').addEventListener('click', () => $('upload').click());
  $('upload').addEventListener('change', (event) => { upload(folder, [...event.target.files]); event.target.value = ''; });
  const dropZone = $('files-panel');
  for (const target of [dropZone, $('terminal')]) {
    target.addEventListener('dragover', (event) => { event.preventDefault(); dropZone.classList.add('drop'); });
    target.addEventListener('dragleave', () => dropZone.classList.remove('drop'));
    target.addEventListener('drop', (event) => {
      event.preventDefault();
      dropZone.classList.remove('drop');
      upload(folder, [...event.dataTransfer.files]);
    });
  }
  // A starting file the operator changed is overwritten only when they say
// so; missing ones are put back in any case.
  $('restore').addEventListener('click', () => {
    const starting = folder.startingFiles();
    const changed = starting.filter(([name, bytes]) => folder.get(name) && !sameBytes(folder.get(name), bytes)).map(([name]) => name);
    const overwrite = changed.length > 0 &&
      window.confirm(`${changed.join(', ')} changed since the folder started. Overwrite with the starting files? (Cancel puts back only the missing files.)`);
    for (const [name, bytes] of starting) {
      if (!folder.get(name) || (overwrite && changed.includes(name))) folder.put(name, bytes.slice(), 'page');
    }
  });
  render();
}
