// The Checks button (in the folder's bar) and the Checks panel (under the
// terminal): runs the folder's NAME.check files with torix5-check's own code, in
// a worker of its own (check-worker.js) on a copy of the folder, and lists
// what the checker prints: a PASS or FAIL line per check, under a failure
// the expected and actual value of each expectation that failed, and the
// summary with the points. The text is the native program's for the same
// files, byte for byte; docs/checks.md describes it. A long list scrolls,
// from the keyboard too (it takes the focus).
//
// A failure that has a replay gets a Replay button: at the console's ">>"
// it starts a new session in the replay's own folder (the files the
// checker wrote for it, apart from the page's folder) and types the
// replay's session there, a line each time the console asks for one, so
// the terminal shows the runs and the D dumps of the values that differed.
// The session's last line ends it, as natively; the next session is on the
// folder again.
import { bytesToText } from './bytes.js';
import './checks.css';

const checkSuffix = '.check';
const replayPrefix = '      replay: ';     // the checker's line under a failure

// The checker's output in blocks: a PASS or FAIL line with the indented
// lines under it, or a line of its own (the summary).
function blocksOf(text) {
  const blocks = [];
  for (const line of text.split(/(?<=\n)/)) {
    if (line === '') continue;
    if (/^\s/.test(line) && blocks.length > 0) blocks[blocks.length - 1] += line;
    else blocks.push(line);
  }
  return blocks;
}

// The replay's session path a block names, or null.
function replayOf(block) {
  for (const line of block.split('\n')) {
    if (line.startsWith(replayPrefix) && line.endsWith('/session.txt')) return line.slice(replayPrefix.length);
  }
  return null;
}

export function mountChecksPanel({ folder, program, terminal, api }) {
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'checks';
  button.textContent = 'Checks';
  button.title = 'Runs the .check files of the folder (as saved) and lists their results';
  document.getElementById('upload-button').parentElement.append(button);

  const panel = document.createElement('section');
  panel.id = 'checks-panel';
  panel.setAttribute('aria-labelledby', 'checks-heading');
  panel.hidden = true;
  panel.innerHTML = `<h2 id="checks-heading">Checks</h2>
    <p id="checks-state" role="status"></p>
    <ul id="checks-results" aria-labelledby="checks-heading" tabindex="0"></ul>
    <pre id="checks-errors" hidden></pre>`;
  // Under the terminal, where a Replay types (after the exercise, above the
  // data path); on a narrow screen after the folder.
  document.getElementById('datapath').before(panel);
  const state = panel.querySelector('#checks-state');
  const list = panel.querySelector('#checks-results');
  const errors = panel.querySelector('#checks-errors');

  let running = null;          // the checks' worker while it runs
  let replays = new Map();     // path -> bytes of the last run's replay files
  let replaying = 0;           // counts replays, so an older one stops typing

  function showReplayButtons() {
    const ready = program.atPrompt();
    for (const replay of list.querySelectorAll('button.replay')) {
      replay.disabled = !ready;
      replay.title = ready ? 'Types this failure\'s replay at the console, in a new session'
        : 'The console is not at its >> prompt';
    }
  }
  window.addEventListener('torix5-state', showReplayButtons);

  // Types `lines` at the new session's ">>" and each later line when the
  // console asks for the next; stops when another replay has begun or the
  // console asks for nothing within ten seconds.
  async function typeSession(lines, which) {
    const until = (ready) => new Promise((resolve) => {
      const started = Date.now();
      const look = () => {
        if (which !== replaying) resolve(false);
        else if (ready()) resolve(true);
        else if (Date.now() - started > 10000) resolve(false);
        else setTimeout(look, 5);
      };
      look();
    });
    if (!(await until(() => program.atPrompt()))) return;
    for (const line of lines) {
      const waits = program.waits();
      api.typeLine(line);
      if (!(await until(() => program.waits() > waits))) return;
    }
  }

  function replay(sessionPath) {
    if (!program.atPrompt()) return;
    const dir = sessionPath.slice(0, sessionPath.lastIndexOf('/') + 1);
    const files = [];
    for (const [path, bytes] of replays) {
      const name = path.slice(dir.length);
      if (path.startsWith(dir) && !name.includes('/')) files.push([name, bytes]);
    }
    const session = replays.get(sessionPath);
    if (!session) return;
    const lines = bytesToText(session).split('\n');
    if (lines[lines.length - 1] === '') lines.pop();
    const which = ++replaying;
    program.restart(`Replay of ${sessionPath}: a new session in the replay's folder`, files);
    terminal.focus();
    typeSession(lines, which);
  }

  function show(status, out, err) {
    list.replaceChildren();
    let number = 0;
    for (const block of blocksOf(bytesToText(out))) {
      const item = document.createElement('li');
      const text = document.createElement('pre');
      text.id = `check-result-${++number}`;
      text.textContent = block;
      item.append(text);
      if (block.startsWith('FAIL')) item.className = 'failed';
      const sessionPath = replayOf(block);
      if (sessionPath && replays.has(sessionPath)) {
        const again = document.createElement('button');
        again.type = 'button';
        again.className = 'replay';
        again.textContent = 'Replay';
        again.setAttribute('aria-describedby', text.id);
        again.addEventListener('click', () => replay(sessionPath));
        item.append(again);
      }
      list.append(item);
    }
    errors.textContent = bytesToText(err);
    errors.hidden = err.length === 0;
    state.textContent = status === 0 ? 'Every check passed.'
      : status === 1 ? 'Some checks failed.'
        : status === 2 ? 'A check file cannot be used.'
          : 'The checker stopped.';
    showReplayButtons();
  }

  function finish() {
    if (running) running.terminate();
    running = null;
    button.textContent = 'Checks';
  }

  // Checks, or while they run, Stop checks (a check file may give its runs
  // budgets that take long).
  function run() {
    if (running) {
      finish();
      state.textContent = 'The checks were stopped.';
      return;
    }
    // A name the checker would take for an option is given as ./NAME.
    const checks = folder.names().filter((name) => name.endsWith(checkSuffix) && name.length > checkSuffix.length)
      .map((name) => (name.startsWith('-') ? './' + name : name));
    panel.hidden = false;
    list.replaceChildren();
    errors.hidden = true;
    replays = new Map();
    if (checks.length === 0) {
      state.textContent = 'The folder has no .check files.';
      return;
    }
    state.textContent = `Running ${checks.join(', ')}…`;
    const worker = new Worker('check-worker.js');
    running = worker;
    button.textContent = 'Stop checks';
    worker.onmessage = ({ data }) => {
      if (running !== worker) return;
      finish();
      replays = new Map(data.replays);
      show(data.status, data.out, data.err);
    };
    worker.onerror = (event) => {
      if (running !== worker) return;
      finish();
      state.textContent = `The checker could not run: ${event.message}`;
    };
    worker.postMessage({ files: folder.entries(), checks });
  }
  button.addEventListener('click', run);

  // Another folder (a workspace, the starting files): the results were the
  // old folder's.
  folder.onChange(({ name }) => {
    if (name !== null) return;
    finish();
    panel.hidden = true;
    list.replaceChildren();
    replays = new Map();
  });

  return { run };
}
