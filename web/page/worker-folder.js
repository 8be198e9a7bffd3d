// The working folder of a worker's module (the console's and the checks'):
// the page's files under `folder`, made the current directory. The demo
// sessions load the microprogram as ../isa/isa.cm, and the demos' sources
// name its source as ../isa/isa.asm, from the examples' own folders: here
// those names lead to the folder's isa.cm and isa.asm.
export function makeWorkingFolder(FS, folder, files) {
  FS.mkdir(folder);
  for (const [name, bytes] of files) FS.writeFile(folder + '/' + name, bytes);
  FS.mkdir('/isa');
  FS.symlink(folder + '/isa.cm', '/isa/isa.cm');
  FS.symlink(folder + '/isa.asm', '/isa/isa.asm');
  FS.chdir(folder);
}
