// Writing behind for the console's node runner (build-web/torix5.js): placed
// at the head of that program by the link (--pre-js).
//
// A long run writes its progress text to standard output a megabyte at a
// time. Under node every write of the program is a synchronous fs.writeSync
// on the run's only thread, so the run waits while each megabyte goes into
// the pipe or the file, on a pipe also until its reader has taken most of it.
// The native program hands such a buffer to a second thread and runs on
// (console/console_io.cpp); this file does the same for the node runner,
// without threads in the WebAssembly: a large write to standard output is
// copied into one of two shared buffers (which costs the run about what the
// kernel's copy cost it), and a worker thread writes it out while the
// program goes on. The program waits for the worker only when both buffers
// are in its hands.
//
// Every byte keeps its place: before any other file operation of the program
// (a write to standard error or to a file, a read of standard input, an open
// or a close) and before a small write to standard output (a prompt), the
// worker's buffers are written out first; likewise at exit, also through an
// error. So a prompt is on its way before the program waits for an answer.
//
// A write that fails behind the program's back (the reader of the pipe went
// away, the disk is full) is the failure of the program's next write to
// standard output, which then ends the program as any failed write of its
// output does (status 1, its files kept). If the program reaches another file
// operation first, it ends there the same way, as it would have ended
// already at the write itself; if it reaches its end, its status is 1.
//
// On a terminal nothing changes: the writes stay in place, as natively.
(function () {
  'use strict';
  if (typeof process !== 'object' || typeof require !== 'function') return;
  const fs = require('fs');
  if (require('tty').isatty(1)) return;

  // A write at least this long goes behind; shorter ones (prompts, a
  // command's answer) are written in place after the buffers in flight.
  const behindFrom = 1 << 16;
  const slotSize = 1 << 20;
  // The control words: buffers handed over and buffers written (counters,
  // buffer n is slot n % 2), the error number of a failed write (0: none),
  // and where each slot's bytes start and how many there are.
  const HANDED = 0;
  const WRITTEN = 1;
  const FAILED = 2;
  const START = 3;
  const LENGTH = 5;
  const PAUSE = 7;   // stays 0: waited on for a pause

  const writeInPlace = fs.writeSync;
  let control = null;
  let slots = null;
  let started = false;
  let unavailable = false;
  let handed = 0;
  let failureSeen = false;

  const workerSource = `
    const { workerData } = require('worker_threads');
    const fs = require('fs');
    const control = new Int32Array(workerData.control);
    const slots = workerData.slots.map((buffer) => new Uint8Array(buffer));
    let written = 0;
    for (;;) {
      Atomics.wait(control, ${HANDED}, written);
      const handed = Atomics.load(control, ${HANDED});
      for (; written < handed; ++written) {
        // After a failure the rest is dropped: the program ends at its next
        // write, as it would have ended at the failed one.
        if (Atomics.load(control, ${FAILED}) === 0) {
          const slot = slots[written % 2];
          const start = control[${START} + written % 2];
          const end = start + control[${LENGTH} + written % 2];
          for (let done = start; done < end;) {
            try {
              done += fs.writeSync(1, slot, done, end - done);
            } catch (error) {
              // A stream that node opens on the descriptor (console in
              // either thread, with standard error the same pipe) makes it
              // non-blocking: then wait for the reader a millisecond at a time.
              if (error.code === 'EAGAIN') {
                Atomics.wait(control, ${PAUSE}, 0, 1);
                continue;
              }
              Atomics.store(control, ${FAILED}, Math.abs(error.errno) || 5);
              break;
            }
          }
        }
        Atomics.store(control, ${WRITTEN}, written + 1);
        Atomics.notify(control, ${WRITTEN});
      }
    }`;

  function start() {
    if (started) return true;
    if (unavailable) return false;
    try {
      const { Worker } = require('worker_threads');
      const controlBuffer = new SharedArrayBuffer(4 * (PAUSE + 1));
      const slotBuffers = [new SharedArrayBuffer(slotSize + 8), new SharedArrayBuffer(slotSize + 8)];
      // stdout and stderr true: the worker's own streams stay apart from the
      // program's; otherwise node would open standard output as a stream to
      // copy them into, which makes the descriptor non-blocking.
      const worker = new Worker(workerSource, {
        eval: true, stdout: true, stderr: true,
        workerData: { control: controlBuffer, slots: slotBuffers },
      });
      // It waits for ever; it must not keep the program alive.
      worker.unref();
      control = new Int32Array(controlBuffer);
      slots = slotBuffers.map((buffer) => new Uint8Array(buffer));
    } catch (error) {
      unavailable = true;
      return false;
    }
    started = true;
    process.on('exit', atExit);
    process.on('uncaughtExceptionMonitor', waitForWorker);
    return true;
  }

  // Waits until at most `left` buffers are still with the worker.
  function waitUntilLeft(left) {
    for (;;) {
      const written = Atomics.load(control, WRITTEN);
      if (handed - written <= left) return;
      Atomics.wait(control, WRITTEN, written);
    }
  }

  function waitForWorker() {
    if (started) waitUntilLeft(0);
  }

  // The error of the failed write behind, once: node's own for that errno,
  // as the program's file layer takes it from a write in place.
  function takeFailure() {
    if (!started || failureSeen) return null;
    const errno = Atomics.load(control, FAILED);
    if (errno === 0) return null;
    failureSeen = true;
    const code = Object.keys(require('os').constants.errno).find(
      (name) => require('os').constants.errno[name] === errno) || 'EIO';
    const error = new Error(`${code}: write behind failed`);
    error.code = code;
    error.errno = -errno;
    return error;
  }

  // The end of a program whose output failed behind its back, run where
  // the failure is found: the program's own exit (the runtime's, when this
  // is inside it), so its open files are written out and closed.
  function endOnLostOutput() {
    if (typeof exit === 'function') exit(1);
    process.exit(1);
  }

  function settleBeforeOtherWork() {
    if (!started) return;
    waitUntilLeft(0);
    if (takeFailure() !== null) endOnLostOutput();
  }

  function atExit() {
    waitUntilLeft(0);
    if (takeFailure() !== null) process.exitCode = 1;
  }

  function writeBehind(buffer, offset, length) {
    for (let done = 0; done < length;) {
      waitUntilLeft(1);
      const failure = takeFailure();
      if (failure !== null) throw failure;
      const size = Math.min(slotSize, length - done);
      const slot = handed % 2;
      // The bytes keep their place within 8 bytes: node copies into shared
      // memory a word at a time only when source and target are aligned
      // alike (a byte at a time, about 7 times as long, otherwise).
      const from = buffer.byteOffset + offset + done;
      const start = from % 8;
      slots[slot].set(new Uint8Array(buffer.buffer, from, size), start);
      control[START + slot] = start;
      control[LENGTH + slot] = size;
      ++handed;
      Atomics.store(control, HANDED, handed);
      Atomics.notify(control, HANDED);
      done += size;
    }
    return length;
  }

  fs.writeSync = function (fd, buffer, offset, length, position) {
    if (fd === 1 && ArrayBuffer.isView(buffer) && typeof offset === 'number' &&
        typeof length === 'number' && position == null) {
      if (length >= behindFrom && start()) return writeBehind(buffer, offset, length);
      if (started) {
        waitUntilLeft(0);
        const failure = takeFailure();
        if (failure !== null) throw failure;
      }
      return writeInPlace.apply(fs, arguments);
    }
    settleBeforeOtherWork();
    return writeInPlace.apply(fs, arguments);
  };
  for (const name of Object.keys(fs)) {
    if (!name.endsWith('Sync') || name === 'writeSync' || typeof fs[name] !== 'function') continue;
    const operation = fs[name];
    fs[name] = function () {
      settleBeforeOtherWork();
      return operation.apply(fs, arguments);
    };
  }
  // The runtime's own messages (on an error), after the output before them,
  // and written as the program's own writes are: a console stream would make
  // the descriptor non-blocking.
  Module['print'] = function (text) {
    waitForWorker();
    writeInPlace.call(fs, 1, text + '\n');
  };
  Module['printErr'] = function (text) {
    waitForWorker();
    writeInPlace.call(fs, 2, text + '\n');
  };
})();
