// The page: picks, takes a dropped or loads the demo module, hands it to the
// audio worklet (which runs the qelmin core), and shows what is being heard.

import { PatternView } from './pattern-view.js';
import { FRAMES_PER_SECOND, formatTime, showSong, spokenTime } from './song-panel.js';

const CONSOLE_LINES = 200;
const SEEK_STEP_SECONDS = 5;
const SEPARATION_KEY = 'qelmin.separation';
const VOLUME_KEY = 'qelmin.volume';

const $ = (id) => document.getElementById(id);
const ui = {
    file: $('file'), song: $('song'), hint: $('drop-hint'), message: $('message'), console: $('console'),
    play: $('play'), playLabel: $('play-label'), stop: $('stop'), next: $('next'),
    clock: $('clock'), pass: $('pass'), seek: $('seek'),
    volume: $('volume'), volumeValue: $('volume-value'),
    separation: $('separation'), separationValue: $('separation-value'),
    title: $('title'), format: $('format'), duration: $('duration'), samples: $('samples'),
    order: $('order'), pattern: $('pattern'), row: $('row'), wave: $('wave'), card: $('player'),
};
const patternView = new PatternView($('patterns'));

const wasmBytes = fetch(new URL('qelmin.wasm', import.meta.url))
    .then((response) => {
        if (!response.ok) throw new Error(`qelmin.wasm: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
    });
const workletUrl = new URL('worklet.js', import.meta.url);

// A percentage the browser keeps; where it keeps nothing (storage blocked),
// the page still works and forgets.
function recall(key, fallback) {
    let value = fallback;
    try {
        value = Number(localStorage.getItem(key) ?? fallback);
    } catch {
        // storage blocked: the default
    }
    return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : fallback;
}
function remember(key, value) {
    try {
        localStorage.setItem(key, value);
    } catch {
        // storage blocked: nothing to remember it in
    }
}
ui.separation.value = recall(SEPARATION_KEY, 100);
ui.volume.value = recall(VOLUME_KEY, 100);

// The audio context is made now, before any tap: under a browser's
// user-gesture policy it starts suspended, and a tap's handler then only has
// to resume it, with the worklet and the core loaded long before.
const context = new AudioContext({ sampleRate: FRAMES_PER_SECOND, latencyHint: 'playback' });
const audio = startAudio();

let song = null; // what the worklet reported of the module loaded, null if none plays
let states = []; // the worklet's state reports not yet heard, oldest first
let heard = null; // the report being heard
let dragging = false;
let seeking = null; // the frame of a seek not yet heard
let shownFrame = null; // the song frame the page shows as heard
let loads = 0; // modules the worklet has loaded, playable or not

async function startAudio() {
    await context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(context, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm: await wasmBytes, separation: Number(ui.separation.value) },
    });
    node.port.onmessage = (event) => onWorkletMessage(event.data);
    const gain = new GainNode(context, { gain: ui.volume.value / 100 });
    const splitter = context.createChannelSplitter(2);
    const analysers = [0, 1].map((side) => {
        const analyser = context.createAnalyser();
        analyser.fftSize = 2048;
        splitter.connect(analyser, side);
        return analyser;
    });
    node.connect(gain).connect(context.destination);
    node.connect(splitter);
    requestAnimationFrame(() => draw(analysers));
    return { node, gain, analysers };
}

function showMessage(text, kind = 'error') {
    ui.message.hidden = !text;
    ui.message.textContent = text;
    ui.message.className = `message ${kind === 'note' ? 'note' : ''}`;
}

function appendConsole(text) {
    const lines = (ui.console.textContent + text.replaceAll('\r\n', '\n')).split('\n');
    ui.console.textContent = lines.slice(-CONSOLE_LINES - 1).join('\n');
    ui.console.scrollTop = ui.console.scrollHeight;
}

function onWorkletMessage(message) {
    switch (message.type) {
    case 'loaded':
        loads++;
        song = message.playable ? message.song : null;
        states = [];
        heard = null;
        seeking = null;
        shownFrame = null;
        for (const field of [ui.order, ui.pattern, ui.row]) field.textContent = '--'; // until heard
        ui.console.textContent = '';
        appendConsole(message.text);
        showMessage(loadVerdict(message), message.playable ? 'note' : 'error');
        showSong(ui, message.song);
        patternView.reset(song ? song.channels : 0);
        ui.card.style.setProperty('--channels', song ? song.channels : ''); // '' leaves the CSS default
        ui.seek.max = song ? song.passFrames / FRAMES_PER_SECOND : 0;
        ui.pass.textContent = formatTime(song ? song.passFrames : 0);
        break;
    case 'line':
        appendConsole(message.text);
        break;
    case 'cells':
        patternView.addCells(message.pattern, message.cells);
        break;
    case 'state':
        states.push(message);
        break;
    }
    showControls();
}

// What the user should know about a load beyond the console lines.
function loadVerdict({ playable, song: loaded, size, used }) {
    const name = ui.song.textContent;
    if (!playable) {
        return `“${name}” is not a module qelmin can play: its song is empty. Is it a MOD file?`;
    }
    const notes = [];
    if (loaded.tag.length === 0) {
        notes.push('It has no MOD format tag, so it is read as an old 15-sample, 4-channel module.');
    }
    if (used < size) {
        notes.push(`Only its first ${used.toLocaleString('en-US')} bytes are used.`);
    }
    return notes.join(' ');
}

const latest = () => states.at(-1) ?? heard;
const isPlaying = () => Boolean(latest()?.playing) && context.state === 'running';

function showControls() {
    const playing = isPlaying();
    ui.play.disabled = !song;
    ui.play.classList.toggle('playing', playing);
    ui.playLabel.textContent = playing ? 'Pause' : 'Play';
    ui.stop.disabled = !song;
    ui.next.disabled = !song;
    ui.seek.disabled = !song;
}

// The context frame being heard now: the output's own timestamp where the
// browser gives one, else the render time less the output latency.
function heardContextFrame() {
    const stamp = context.getOutputTimestamp?.();
    const time = stamp && stamp.contextTime > 0
        ? stamp.contextTime
        : context.currentTime - (context.outputLatency || 0) - (context.baseLatency || 0);
    return time * FRAMES_PER_SECOND;
}

// The song frame heard now, and the report that tells what it plays.
function catchUp() {
    const now = heardContextFrame();
    while (states.length > 0 && states[0].at <= now) {
        heard = states.shift();
        if (heard.seek === seeking) seeking = null;
    }
    if (!heard) return null;
    const running = heard.playing && states.length === 0 && context.state === 'running';
    return heard.frame + (running ? Math.max(0, now - heard.at) : 0);
}

function showHeard() {
    const frame = catchUp();
    if (frame === null || !song) return;
    shownFrame = frame;
    const two = (n) => String(n).padStart(2, '0');
    ui.order.textContent = two(heard.order);
    ui.pattern.textContent = two(heard.pattern);
    ui.row.textContent = two(heard.row);
    // Play goes on past the end of a pass, as in the player: the clock counts
    // on, the bar stands at its end.
    ui.clock.textContent = formatTime(frame);
    if (!dragging && seeking === null) {
        ui.seek.value = Math.min(frame, song.passFrames) / FRAMES_PER_SECOND;
    }
    // Whole seconds, so that a screen reader on the bar is not told ten times a second.
    const spoken = `${spokenTime(frame)} of ${spokenTime(song.passFrames)}`;
    if (ui.seek.getAttribute('aria-valuetext') !== spoken) ui.seek.setAttribute('aria-valuetext', spoken);
    patternView.show(heard);
}

async function post(message, transfer) {
    (await audio).node.port.postMessage(message, transfer);
}

async function loadBytes(name, bytes, play) {
    ui.song.textContent = name;
    try {
        await post({ type: 'load', bytes }, [bytes]);
        if (play) await post({ type: 'play' });
    } catch (error) {
        showMessage(location.protocol === 'file:'
            ? 'Open this page through a web server (for example: python3 -m http.server), not as a file.'
            : `The player could not start: ${error.message}`);
    }
}

async function loadFile(file) {
    if (!file) return;
    context.resume(); // inside the choice's or the drop's handler
    ui.hint.textContent = 'click to choose another module, or drop one on the page';
    await loadBytes(file.name, await file.arrayBuffer(), true);
}

// Play and pause; the context is resumed right in the click or key handler.
function togglePlay() {
    if (!song) return;
    if (isPlaying()) {
        post({ type: 'pause' });
    } else {
        context.resume();
        post({ type: 'play' });
    }
}

function send(type) {
    if (song) post({ type });
}

function seekTo(seconds) {
    if (!song) return;
    const frame = Math.round(Math.min(Math.max(seconds, 0), ui.seek.max) * FRAMES_PER_SECOND);
    seeking = frame;
    ui.seek.value = frame / FRAMES_PER_SECOND; // the bar stands there until the seek is heard
    context.resume(); // the worklet makes the seek, and the clock moves, before play too
    post({ type: 'seek', frame });
}

// Left and right, drawn over each other.
const waveSamples = new Float32Array(2048);
function draw(analysers) {
    showHeard();
    const canvas = ui.wave;
    const scale = window.devicePixelRatio || 1;
    if (canvas.width !== canvas.clientWidth * scale) {
        canvas.width = canvas.clientWidth * scale;
        canvas.height = canvas.clientHeight * scale;
    }
    const g = canvas.getContext('2d');
    const { width, height } = canvas;
    g.clearRect(0, 0, width, height);
    g.strokeStyle = '#2a3247';
    g.beginPath();
    g.moveTo(0, height / 2);
    g.lineTo(width, height / 2);
    g.stroke();
    g.lineWidth = 1.5 * scale;
    analysers.forEach((analyser, side) => {
        analyser.getFloatTimeDomainData(waveSamples);
        g.strokeStyle = side === 0 ? 'rgba(94, 224, 200, 0.9)' : 'rgba(240, 139, 213, 0.75)';
        g.beginPath();
        for (let x = 0; x < width; x++) {
            const sample = waveSamples[Math.floor((x / width) * waveSamples.length)];
            const y = (height / 2) * (1 - sample); // full scale reaches the edges
            if (x === 0) g.moveTo(x, y); else g.lineTo(x, y);
        }
        g.stroke();
    });
    requestAnimationFrame(() => draw(analysers));
}

// The largest sample the analysers see now: proof that sound leaves the worklet.
async function outputPeak() {
    const { analysers } = await audio;
    return Math.max(...analysers.map((analyser) => {
        analyser.getFloatTimeDomainData(waveSamples);
        return waveSamples.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
    }));
}

// Renders `frames` frames of a module through the same worklet, offline and
// exactly: interleaved 16-bit samples as the core makes them. Options: start
// (the song frame to begin at), separation (percent), and pause {at, frames}:
// pause at that output frame for that many frames, then play on.
async function renderOffline(bytes, frames, { start = 0, separation = 100, pause = null } = {}) {
    const offline = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: FRAMES_PER_SECOND });
    await offline.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(offline, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm: await wasmBytes, module: bytes, play: true, start, separation },
    });
    node.connect(offline.destination);
    if (pause) {
        // Each command is made while the rendering stands, and answered
        // before it goes on.
        const command = (type) => new Promise((done) => {
            node.port.onmessage = (event) => { if (event.data.type === 'state') done(); };
            node.port.postMessage({ type });
        });
        offline.suspend(pause.at / FRAMES_PER_SECOND)
            .then(() => command('pause'))
            .then(() => {
                offline.suspend((pause.at + pause.frames) / FRAMES_PER_SECOND)
                    .then(() => command('play')).then(() => offline.resume());
                return offline.resume();
            });
    }
    const rendered = await offline.startRendering();
    const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
    const samples = new Int16Array(frames * 2);
    for (let i = 0; i < frames; i++) {
        samples[2 * i] = Math.round(left[i] * 32768);
        samples[2 * i + 1] = Math.round(right[i] * 32768);
    }
    return samples;
}

ui.file.addEventListener('change', () => loadFile(ui.file.files[0]));
ui.play.addEventListener('click', togglePlay);
ui.stop.addEventListener('click', () => send('stop'));
ui.next.addEventListener('click', () => send('skip'));

ui.seek.addEventListener('pointerdown', () => { dragging = true; });
ui.seek.addEventListener('change', () => { dragging = false; });
ui.seek.addEventListener('input', () => seekTo(Number(ui.seek.value)));
ui.seek.addEventListener('keydown', (event) => {
    const step = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    seekTo(Number(ui.seek.value) + step * SEEK_STEP_SECONDS);
});

ui.volume.addEventListener('input', async () => {
    ui.volumeValue.textContent = `${ui.volume.value} %`;
    remember(VOLUME_KEY, ui.volume.value);
    (await audio).gain.gain.value = ui.volume.value / 100;
});
ui.separation.addEventListener('input', () => {
    ui.separationValue.textContent = `${ui.separation.value} %`;
    remember(SEPARATION_KEY, ui.separation.value);
    post({ type: 'separation', percent: Number(ui.separation.value) });
});
ui.volumeValue.textContent = `${ui.volume.value} %`;
ui.separationValue.textContent = `${ui.separation.value} %`;

document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === ' ') {
        // A focused button or file choice takes Space as its own click.
        if (event.target.closest?.('button, label, input[type=file]')) return;
        event.preventDefault();
        togglePlay();
    } else if (event.key === 'z' || event.key === 'Z') {
        send('skip'); // every key repeat skips once more, as in the player
    } else if (event.key === 'Escape') {
        send('stop');
    }
});

document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    loadFile(event.dataTransfer.files[0]);
});
context.addEventListener('statechange', showControls);

wasmBytes.catch((error) => showMessage(`The player could not load its core: ${error.message}`));

// The demo is ready to play as the page opens.
fetch(new URL('demo.mod', import.meta.url))
    .then((response) => (response.ok ? response.arrayBuffer() : null))
    .then((bytes) => bytes && !song && loadBytes('demo.mod, the demo module', bytes, false))
    .catch(() => {}); // no demo beside the page: the user picks a module

// For tests and the curious, from the browser's console.
window.qelminPage = {
    renderOffline, outputPeak,
    stats: () => ({
        frames: latest()?.frame ?? 0, heardFrame: shownFrame, unheard: states.length,
        playing: isPlaying(), loaded: Boolean(song), loads, time: context.currentTime, state: context.state,
    }),
};
