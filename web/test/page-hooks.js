// What the suite reads of the page and does through it: added by the suite
// (player.test.mjs) to every page it opens, as a module that imports the
// page's own (the same instance, so the same state), never part of the page.

import { QELMIN_FRAMES_PER_SECOND as RATE } from './api-constants.js';
import './player.js'; // the page first, then its state
import { SCOPE_FRAMES } from './scope.js';
import { page } from './state.js';

const samples = new Float32Array(SCOPE_FRAMES);

// The browser's answer when the page asks to keep its storage for good;
// undefined until it has answered.
let keptForGood;
if (navigator.storage?.persist) {
    const ask = navigator.storage.persist.bind(navigator.storage);
    navigator.storage.persist = async () => { keptForGood = await ask(); return keptForGood; };
}

// Renders `frames` frames of a module through the page's worklet, offline
// and exactly: interleaved 16-bit samples as the core makes them. Options as
// the worklet takes them (start, end, next, separation, volume), and
// commands: [{at, message}], each message sent while the rendering stands
// at output frame `at` (a multiple of 128), and answered before it goes on.
async function renderOffline(bytes, frames, { commands = [], ...options } = {}) {
    const offline = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: RATE });
    await offline.audioWorklet.addModule('worklet.js');
    const wasm = await (await fetch('qelmin.wasm')).arrayBuffer();
    const node = new AudioWorkletNode(offline, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm, module: bytes, play: true, ...options },
    });
    node.connect(offline.destination);
    const command = (message) => new Promise((done) => {
        node.port.onmessage = (event) => { if (event.data.type === 'state') done(); };
        node.port.postMessage(message);
    });
    for (const { at, message } of commands) {
        offline.suspend(at / RATE).then(() => command(message)).then(() => offline.resume());
    }
    const rendered = await offline.startRendering();
    const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
    const interleaved = new Int16Array(frames * 2);
    for (let i = 0; i < frames; i++) {
        interleaved[2 * i] = Math.round(left[i] * 32768);
        interleaved[2 * i + 1] = Math.round(right[i] * 32768);
    }
    return interleaved;
}

// The largest sample the page's analysers see now: proof that sound leaves the worklet.
async function outputPeak() {
    const { analysers } = await page.audio;
    return Math.max(...analysers.map((analyser) => {
        analyser.getFloatTimeDomainData(samples);
        return samples.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
    }));
}

window.qelminPage = {
    renderOffline, outputPeak,
    kept: () => page.storing, // done once the store has done all it was asked
    keptForGood: () => keptForGood,
    // A store as slow as a busy disk: it does nothing more until released.
    holdStore: () => {
        const held = new Promise((release) => { window.qelminPage.releaseStore = release; });
        page.storing = page.storing.then(() => held);
    },
    // A disk slow to commit: each write the page asks of its store from now
    // on keeps its transaction busy for `ms` after the request succeeded, as
    // a commit waits on a slow disk's flush; a page gone before then loses it.
    slowCommits: (ms) => {
        for (const name of ['add', 'put', 'delete', 'clear']) {
            const write = IDBObjectStore.prototype[name];
            IDBObjectStore.prototype[name] = function slowly(...args) {
                const request = write.apply(this, args);
                request.addEventListener('success', () => {
                    const until = performance.now() + ms;
                    const busy = () => { if (performance.now() < until) this.count().onsuccess = busy; };
                    busy();
                });
                return request;
            };
        }
    },
    get context() { return page.context; },
    waveform: () => {
        const { columns } = page.waveform;
        return columns && { ...columns, min: [...columns.min], max: [...columns.max] };
    },
    stats: () => ({
        frames: page.latest?.frame ?? 0, heardFrame: page.shownFrame, unheard: page.unheard.length,
        mask: page.latest?.mask ?? 0, playing: page.playing, loaded: Boolean(page.song), loads: page.loads,
        time: page.context.currentTime, state: page.context.state,
    }),
};
