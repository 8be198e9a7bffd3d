// Offline after the first visit: the service worker (sw.js, written by the
// build with the list of the build's files) keeps the static folder. When a
// new build is there, the page says so and reloads on request; the new
// build's worker then takes over and drops the old build's files.
export function registerOffline() {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
  const update = document.getElementById('update');
  const hadController = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.register('sw.js').then((registration) => {
    const offer = (worker) => {
      if (!hadController) return;                         // the first visit: nothing to replace
      update.hidden = false;
      document.getElementById('reload').onclick = () => worker.postMessage({ type: 'take-over' });
    };
    if (registration.waiting) offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker.addEventListener('statechange', () => { if (worker.state === 'installed') offer(worker); });
    });
  }).catch(() => { /* no offline use: the page works on as it is */ });
  let reloading = false;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (hadController && !reloading) { reloading = true; location.reload(); }
  });
}
