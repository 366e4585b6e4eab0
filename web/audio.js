// The audio context's life and the worklet in it, which runs the qelmin
// core: made when the page opens, resumed inside a tap's handler, and made
// again after an interruption it cannot resume from; what the page says to
// the worklet, and the context frame being heard.

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND } from './api-constants.js';
import { wasmBytes } from './core-module.js';
import { ui } from './elements.js';
import { showMessage } from './messages.js';
import { SCOPE_FRAMES } from './scope.js';
import { endOf } from './settings.js';
import { changed, hear, loadSent, page } from './state.js';

const workletUrl = new URL('worklet.js', import.meta.url);
const RESUME_WAIT_MS = 1500;

// iPhones mute Web Audio with the ring switch unless the page plays as a player.
if (navigator.audioSession) navigator.audioSession.type = 'playback';

let listeners; // {message(data) from the worklet, frame(analysers) each animation frame}

async function startAudio() {
    await page.context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(page.context, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: {
            wasm: await wasmBytes, separation: Number(ui.separation.value), volume: Number(ui.volume.value),
        },
    });
    node.port.onmessage = (event) => listeners.message(event.data);
    const splitter = page.context.createChannelSplitter(2);
    const analysers = [0, 1].map((side) => {
        const analyser = page.context.createAnalyser();
        analyser.fftSize = SCOPE_FRAMES;
        splitter.connect(analyser, side);
        return analyser;
    });
    node.connect(page.context.destination);
    node.connect(splitter);
    requestAnimationFrame(() => listeners.frame(analysers));
    return { node, analysers };
}

// The audio context is made now, before any tap: under a browser's
// user-gesture policy it starts suspended, and a tap's handler then only has
// to resume it, with the worklet and the core loaded long before.
function makeContext() {
    page.context = new AudioContext({ sampleRate: FRAMES_PER_SECOND, latencyHint: 'playback' });
    page.context.addEventListener('statechange', changed);
    page.audio = startAudio();
}
export function startContext(told) {
    listeners = told;
    makeContext();
}

// Inside a click's, key's or drop's handler, where the browser lets it.
export const resume = () => page.context.resume();

export async function post(message, transfer) {
    (await page.audio).node.port.postMessage(message, transfer);
}

// Loads a song {name, bytes, info, index, url or local (its name in the
// playlist), part} into the worklet, from frame `start` of song `part` (or
// the source's, or 1), playing or not.
export async function open(source, play, start = 0, part = source.part ?? 1) {
    try {
        loadSent({ ...source, part, start });
        await post({ type: 'load', bytes: source.bytes, part, end: endOf(source.info, part), start });
        if (play) await post({ type: 'play' });
    } catch (error) {
        showMessage(location.protocol === 'file:'
            ? 'Open this page through a web server (for example: python3 -m http.server), not as a file.'
            : `The player could not start: ${error.message}`);
    }
}

// The context frame being heard now: the output's own timestamp where the
// browser gives one, else the render time less the output latency.
function heardContextFrame() {
    const stamp = page.context.getOutputTimestamp?.();
    const time = stamp && stamp.contextTime > 0
        ? stamp.contextTime
        : page.context.currentTime - (page.context.outputLatency || 0) - (page.context.baseLatency || 0);
    return time * FRAMES_PER_SECOND;
}

// The song frame heard now, and the report that tells what it plays.
export const catchUp = () => hear(page.context.state === 'running' ? heardContextFrame() : Infinity);

// A locked phone or a page in the background suspends the sound, and after
// an interruption resume() can fail: then a new context plays on from the
// frame heard.
let playingWhenHidden = false;
document.addEventListener('visibilitychange', async () => {
    if (document.hidden) {
        playingWhenHidden = page.playing;
        return;
    }
    if (!playingWhenHidden || page.context.state === 'running') return;
    const resumed = await Promise.race([page.context.resume().then(() => page.context.state === 'running', () => false),
        new Promise((done) => setTimeout(() => done(false), RESUME_WAIT_MS))]);
    if (resumed || !page.now) return;
    const frame = Math.round(page.shownFrame ?? 0);
    page.context.close().catch(() => {});
    makeContext();
    await open(page.now, true, frame);
    await page.context.resume().catch(() => {});
    if (page.context.state !== 'running') showMessage('The browser stopped the sound while the page was away: press Play to go on.');
});

wasmBytes.catch((error) => showMessage(`The player could not load its core: ${error.message}`));
