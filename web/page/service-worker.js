// The service worker of the page (built as sw.js, with `build` set before
// this text: the build's version and its files). It keeps the build's files
// in a cache of their own and answers the page's requests from it, so the
// page works without a network after its first visit. A new build installs
// beside the old one and waits; the page offers to reload, which tells it to
// take over; the old build's cache is then dropped.
/* global build */
const cacheName = `torix5-${build.version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(build.files)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('torix5-') && name !== cacheName) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const url = new URL(request.url);
    const path = url.pathname.endsWith('/') ? `${url.pathname}index.html` : url.pathname;
    const kept = await cache.match(path, { ignoreSearch: true });
    if (kept) return kept;
    return fetch(request);
  })());
});
