// Keeps the page, the core and the demo for visits without a network. The
// cache is named after the build's content (web/CMakeLists.txt writes the
// digest and the file list in), so a new build is a new service worker that
// fills a new cache and drops the old ones: the core never meets scripts of
// another build.

const CACHE = 'qelmin-@CONTENT@';
const FILES = [@FILES@];

// The core is served as WebAssembly, whatever type the server gave it.
// The page has just fetched each file: the browser's cache asks the server
// only whether it is still the same, so a first visit downloads it once.
async function keep(cache, path) {
    const response = await fetch(path, { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${path}: ${response.status}`);
    const typed = path.endsWith('.wasm')
        ? new Response(await response.arrayBuffer(), { headers: { 'Content-Type': 'application/wasm' } })
        : response;
    await cache.put(path, typed);
}

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE)
        .then((cache) => Promise.all(FILES.map((path) => keep(cache, path))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The page's own files from the cache (the page as / or /index.html,
// whatever its ?module= and #t=), everything else, the modules it names
// included, from the network.
self.addEventListener('fetch', (event) => {
    const { request } = event;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== location.origin) return;
    const page = request.mode === 'navigate' && new URL('./', location).pathname === url.pathname.replace(/index\.html$/, '');
    event.respondWith(caches.open(CACHE)
        .then((cache) => cache.match(page ? './' : request))
        .then((cached) => cached ?? fetch(request)));
});
