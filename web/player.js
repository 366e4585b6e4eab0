// The page: picks or takes a dropped module, hands it to the audio worklet
// (which runs the qelmin core), and shows what the core reports.

const FRAMES_PER_SECOND = 44100;
const IMAGE_CAPACITY = 1572864;
const CONSOLE_LINES = 200;

const $ = (id) => document.getElementById(id);
const ui = {
    file: $('file'), song: $('song'), hint: $('drop-hint'), message: $('message'), console: $('console'),
    play: $('play'), stop: $('stop'), next: $('next'), clock: $('clock'),
    order: $('order'), pattern: $('pattern'), row: $('row'), wave: $('wave'),
};

const wasmBytes = fetch(new URL('qelmin.wasm', import.meta.url))
    .then((response) => {
        if (!response.ok) throw new Error(`qelmin.wasm: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
    });
const workletUrl = new URL('worklet.js', import.meta.url);

let audio = null; // {context, node, analysers}, made on the first user action
let audioStarting = null;
let loaded = false;
let stats = { frames: 0, peak: 0, playing: false };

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

function showPosition({ order, pattern, row, frames, playing }) {
    const two = (n) => (loaded ? String(n).padStart(2, '0') : '--');
    ui.order.textContent = two(order);
    ui.pattern.textContent = two(pattern);
    ui.row.textContent = two(row);
    const seconds = frames / FRAMES_PER_SECOND;
    ui.clock.textContent = `${Math.floor(seconds / 60)}:${(seconds % 60).toFixed(1).padStart(4, '0')}`;
    ui.play.disabled = !loaded || playing;
    ui.stop.disabled = !loaded || !playing;
    ui.next.disabled = !loaded;
}

function onWorkletMessage(message) {
    switch (message.type) {
    case 'loaded':
        loaded = message.playable;
        ui.console.textContent = '';
        appendConsole(message.text);
        showMessage(loadVerdict(message));
        break;
    case 'line':
        appendConsole(message.text);
        break;
    case 'position':
        stats = { frames: message.frames, peak: message.peak, playing: message.playing };
        break;
    }
    if ('order' in message) {
        showPosition(message);
    }
}

// What the user should know about a load beyond the console lines.
function loadVerdict({ playable, text, size }) {
    const name = ui.song.textContent;
    if (!playable) {
        return `“${name}” is not a module qelmin can play: its song is empty. Is it a MOD file?`;
    }
    const notes = [];
    if (text.includes('samples: 0000000F')) {
        notes.push('It has no MOD format tag, so it is read as an old 15-sample, 4-channel module.');
    }
    if (size >= IMAGE_CAPACITY) {
        notes.push('Only its first 1,572,864 bytes are used.');
    }
    return notes.join(' ');
}

async function startAudio() {
    const context = new AudioContext({ sampleRate: FRAMES_PER_SECOND, latencyHint: 'playback' });
    await context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(context, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm: await wasmBytes },
    });
    node.port.onmessage = (event) => onWorkletMessage(event.data);
    const splitter = context.createChannelSplitter(2);
    const analysers = [0, 1].map((side) => {
        const analyser = context.createAnalyser();
        analyser.fftSize = 2048;
        splitter.connect(analyser, side);
        return analyser;
    });
    node.connect(context.destination);
    node.connect(splitter);
    drawWave(analysers);
    return { context, node, analysers };
}

async function loadFile(file) {
    if (!file) return;
    ui.song.textContent = file.name;
    ui.hint.textContent = 'click to choose another module, or drop one on the page';
    try {
        audio = await (audioStarting ??= startAudio());
        await audio.context.resume();
        const bytes = await file.arrayBuffer();
        audio.node.port.postMessage({ type: 'load', bytes }, [bytes]);
    } catch (error) {
        audioStarting = null;
        showMessage(location.protocol === 'file:'
            ? 'Open this page through a web server (for example: python3 -m http.server), not as a file.'
            : `The player could not start: ${error.message}`);
    }
}

function send(type) {
    if (!audio || !loaded) return;
    if (type === 'play') audio.context.resume();
    audio.node.port.postMessage({ type });
}

// Left and right, drawn over each other.
const waveSamples = new Float32Array(2048);
function drawWave(analysers) {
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
    requestAnimationFrame(() => drawWave(analysers));
}

// The largest sample the analysers see now: proof that sound leaves the worklet.
function outputPeak() {
    if (!audio) return 0;
    return Math.max(...audio.analysers.map((analyser) => {
        analyser.getFloatTimeDomainData(waveSamples);
        return waveSamples.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
    }));
}

// Renders the first `frames` frames of a module through the same worklet,
// offline and exactly: interleaved 16-bit samples as the core makes them.
async function renderOffline(bytes, frames) {
    const context = new OfflineAudioContext({ numberOfChannels: 2, length: frames, sampleRate: FRAMES_PER_SECOND });
    await context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(context, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: { wasm: await wasmBytes, module: bytes, play: true },
    });
    node.connect(context.destination);
    const rendered = await context.startRendering();
    const [left, right] = [rendered.getChannelData(0), rendered.getChannelData(1)];
    const samples = new Int16Array(frames * 2);
    for (let i = 0; i < frames; i++) {
        samples[2 * i] = Math.round(left[i] * 32768);
        samples[2 * i + 1] = Math.round(right[i] * 32768);
    }
    return samples;
}

ui.file.addEventListener('change', () => loadFile(ui.file.files[0]));
ui.play.addEventListener('click', () => send('play'));
ui.stop.addEventListener('click', () => send('stop'));
ui.next.addEventListener('click', () => send('skip'));

document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === 'z' || event.key === 'Z') {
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

wasmBytes.catch((error) => showMessage(`The player could not load its core: ${error.message}`));

// For tests and the curious, from the browser's console.
window.qelminPage = {
    renderOffline, outputPeak,
    stats: () => ({ ...stats, loaded, time: audio ? audio.context.currentTime : 0 }),
};
