// The workspace bar of the folder panel (#workspace-bar): which workspace
// the folder is, and New (a workspace with the starting files), Rename and
// Delete. Switching starts a new session of the program on the other
// workspace's files (page/main.js).
export function mountWorkspacesPanel({ folder }) {
  const $ = (id) => document.getElementById(id);
  const select = $('workspace');

  function render() {
    const current = folder.current();
    select.textContent = '';
    for (const workspace of folder.workspaces()) {
      const option = document.createElement('option');
      option.value = String(workspace.id);
      option.textContent = workspace.name;
      option.selected = current !== undefined && workspace.id === current.id;
      select.appendChild(option);
    }
    $('workspace-delete').disabled = folder.workspaces().length < 2;
  }
  folder.onWorkspaces(render);

  select.addEventListener('change', () => folder.switchTo(Number(select.value)));
  $('workspace-new').addEventListener('click', () => {
    const name = window.prompt('The new workspace\u2019s name:', 'Workspace');
    if (name === null || name.trim() === '') return;
    folder.createWorkspace(name.trim(), folder.startingFiles().map(([file, bytes]) => [file, bytes.slice()]));
  });
  $('workspace-rename').addEventListener('click', () => {
    const current = folder.current();
    if (!current) return;
    const name = window.prompt('This workspace\u2019s new name:', current.name);
    if (name === null || name.trim() === '') return;
    folder.renameWorkspace(current.id, name.trim());
  });
  $('workspace-delete').addEventListener('click', () => {
    const current = folder.current();
    if (!current || folder.workspaces().length < 2) return;
    const count = folder.names().length;
    if (!window.confirm(`Delete the workspace \u201C${current.name}\u201D and its ${count} file${count === 1 ? '' : 's'}?`)) return;
    folder.removeWorkspace(current.id);
  });
  render();
}
