// The page: keeps a playlist of modules, hands the one playing to the audio
// worklet (which runs the qelmin core) and shows what is being heard; the
// workers read the modules, draw the seek bar's waveform and save WAV files.

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND, QELMIN_MOD_MODULE } from './api-constants.js';
import { PatternView } from './pattern-view.js';
import { Playlist, refusal } from './playlist.js';
import { decodeText, formatTime, partOf, showParts, showSong, spokenTime } from './song-panel.js';
import { openStore } from './store.js';
import { MAX_WAV_FRAMES } from './wav.js';
import { Waveform } from './waveform.js';
import { WorkerPool } from './worker-pool.js';

const CONSOLE_LINES = 200;
const SEEK_STEP_SECONDS = 5;
const SEPARATION_KEY = 'qelmin.separation';
const VOLUME_KEY = 'qelmin.volume';
const PASSES_KEY = 'qelmin.passes';
const CURRENT_KEY = 'qelmin.current';
const SHUFFLE_KEY = 'qelmin.shuffle';
const REPEAT_KEY = 'qelmin.repeat';
const STORAGE_TOLD_KEY = 'qelmin.storage-told';

const $ = (id) => document.getElementById(id);
const ui = {
    file: $('file'), folder: $('folder'), song: $('song'), message: $('message'), announce: $('announce'), keys: $('keys'),
    console: $('console'), play: $('play'), playLabel: $('play-label'), stop: $('stop'), next: $('next'),
    previousSong: $('previous-song'), nextSong: $('next-song'), save: $('save'),
    clock: $('clock'), pass: $('pass'), seek: $('seek'),
    volume: $('volume'), volumeValue: $('volume-value'),
    separation: $('separation'), separationValue: $('separation-value'),
    title: $('title'), format: $('format'), duration: $('duration'), samples: $('samples'),
    order: $('order'), pattern: $('pattern'), row: $('row'), wave: $('wave'), card: $('player'),
    passes: $('passes'), clear: $('clear'), storage: $('storage'), parts: $('parts'), summary: $('summary'),
    shuffle: $('shuffle'), repeat: $('repeat'), total: $('total'),
};
const patternView = new PatternView($('patterns'), { mute: toggleMute, solo });
const playlist = new Playlist($('playlist'), { play: (index) => openEntry(index, true), remove, move });

const wasmBytes = fetch(new URL('qelmin.wasm', import.meta.url))
    .then((response) => {
        if (!response.ok) throw new Error(`qelmin.wasm: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
    });
const workletUrl = new URL('worklet.js', import.meta.url);

// A setting the browser keeps; where it keeps nothing (storage blocked),
// the page still works and forgets.
function recall(key, fallback, least, most) {
    let value = fallback;
    try {
        value = Number(localStorage.getItem(key) ?? fallback);
    } catch {
        // storage blocked: the default
    }
    return Number.isFinite(value) ? Math.min(most, Math.max(least, value)) : fallback;
}
function remember(key, value) {
    try {
        localStorage.setItem(key, value);
    } catch {
        // storage blocked: nothing to remember it in
    }
}
// A slider's setting within its range, its default that of the page.
const recallSlider = (slider, key) => recall(key, Number(slider.defaultValue), Number(slider.min), Number(slider.max));
ui.separation.value = recallSlider(ui.separation, SEPARATION_KEY);
ui.volume.value = recallSlider(ui.volume, VOLUME_KEY);
ui.passes.value = recall(PASSES_KEY, 1, 0, 2); // once, so that a list moves on (0: for ever)

// iPhones mute Web Audio with the ring switch unless the page plays as a player.
if (navigator.audioSession) navigator.audioSession.type = 'playback';

// What the page plays and shows, in one place; the tests import it
// (web/test/page-hooks.js).
export const page = {
    context: null, // the audio context: made again when an old one cannot resume
    audio: null, // the promise of the worklet's node and the analysers of its output
    now: null, // the song loaded: {name, bytes, info, index (in the playlist, or -1), url, part (from 1)}
    loading: [], // songs sent to the worklet, not yet reported loaded
    queued: null, // the song the worklet plays when this one is over
    song: null, // the song information of the song playing, null if none plays
    part: null, // of song.parts, the one playing
    mask: 0, // the channels muted
    unheard: [], // the worklet's state reports not yet heard, oldest first
    heard: null, // the report being heard
    dragging: false, // the seek bar held
    seeking: null, // the frame of a seek not yet heard
    shownFrame: null, // the song frame the page shows as heard
    loads: 0, // modules the worklet has loaded, playable or not
    linked: {}, // what the address carries of the song: the second and the frame
    saving: false, // a WAV file being made
    askedToPersist: false, // for the storage kept for good
    storing: Promise.resolve(), // the last of what the store was asked to do
    playingWhenHidden: false,
    waveform: new Waveform($('waveform')), // the seek bar's picture
    get latest() { return this.unheard.at(-1) ?? this.heard; }, // the worklet's latest report
    get playing() { return Boolean(this.latest?.playing) && this.context.state === 'running'; },
};

// The audio context is made now, before any tap: under a browser's
// user-gesture policy it starts suspended, and a tap's handler then only has
// to resume it, with the worklet and the core loaded long before.
function makeContext() {
    page.context = new AudioContext({ sampleRate: FRAMES_PER_SECOND, latencyHint: 'playback' });
    page.context.addEventListener('statechange', showControls);
    page.audio = startAudio();
}
makeContext();

const workers = new WorkerPool(wasmBytes.then((bytes) => WebAssembly.compile(bytes)),
    Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1)));

async function startAudio() {
    await page.context.audioWorklet.addModule(workletUrl);
    const node = new AudioWorkletNode(page.context, 'qelmin', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: {
            wasm: await wasmBytes, separation: Number(ui.separation.value), volume: Number(ui.volume.value),
        },
    });
    node.port.onmessage = (event) => onWorkletMessage(event.data);
    const splitter = page.context.createChannelSplitter(2);
    const analysers = [0, 1].map((side) => {
        const analyser = page.context.createAnalyser();
        analyser.fftSize = 2048;
        splitter.connect(analyser, side);
        return analyser;
    });
    node.connect(page.context.destination);
    node.connect(splitter);
    requestAnimationFrame(() => draw(analysers));
    return { node, analysers };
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

// The frames of the passes set (1 or 2) of a song part, as qelmin-render
// --loops renders them; null: for ever.
const passesOf = (part) => ({ 1: part.passFrames, 2: part.twoPassFrames })[Number(ui.passes.value)] ?? null;

// The frame at which song `part` of a file is over, as the passes setting
// says; null: never.
const endOf = (info, part = 1) => (info.playable ? passesOf(partOf(info.song, part)) : null);

// A song the worklet has started: `facts` from its load.
function begin(source, facts) {
    page.loads++;
    page.now = source;
    page.song = facts.playable ? source.info.song : null;
    page.part = page.song && partOf(page.song, source.part);
    page.unheard = [];
    page.heard = null;
    page.seeking = null;
    page.shownFrame = null;
    page.mask = 0;
    page.linked = {};
    for (const field of [ui.order, ui.pattern, ui.row]) field.textContent = '--'; // until heard
    ui.console.textContent = '';
    ui.song.textContent = source.name;
    appendConsole(facts.text);
    showMessage(loadVerdict(source.name, facts, page.song), facts.playable ? 'note' : 'error');
    showSong(ui, page.song, source.part);
    showParts(ui, page.song, source.part, choosePart);
    tell(source);
    patternView.reset(page.song ? page.song.channels : 0);
    ui.card.style.setProperty('--channels', page.song ? page.song.channels : ''); // '' leaves the CSS default
    const frames = page.part ? page.part.passFrames : 0;
    ui.seek.max = frames / FRAMES_PER_SECOND;
    ui.pass.textContent = formatTime(frames);
    playlist.current = source.index;
    playlist.show();
    if (source.index >= 0) remember(CURRENT_KEY, source.index);
    page.waveform.compute(frames, workers.count, (from, to, columns) => workers.ask({
        type: 'envelope', bytes: source.bytes, part: source.part, frames, columns, from, to,
    }, from)).catch(() => {}); // the bar works without its picture
    queueNext();
}

// The song begun, in the tab's title, to screen readers and to the
// system's media controls (lock screen, media keys).
function tell(source) {
    const title = page.song ? decodeText(page.song.title) || source.name : '';
    const part = page.song?.parts.length > 1 ? `, song ${source.part} of ${page.song.parts.length}` : '';
    document.title = title ? `${title}${part} · qelmin` : 'qelmin · MOD player';
    ui.announce.textContent = title && `${title}${part}`;
    if (navigator.mediaSession && title) {
        navigator.mediaSession.metadata = new MediaMetadata({ title: `${title}${part}`, artist: source.name, album: 'qelmin' });
    }
}

function onWorkletMessage(message) {
    switch (message.type) {
    case 'loaded':
        begin(page.loading.shift(), message);
        break;
    case 'advanced':
        begin(page.queued ?? page.now, message);
        break;
    case 'line':
        appendConsole(message.text);
        break;
    case 'cells':
        patternView.addCells(message.pattern, message.cells);
        break;
    case 'state':
        page.unheard.push(message);
        break;
    }
    showControls();
}

// What the user should know about a load beyond the console lines.
function loadVerdict(name, { playable, size, used }, loaded) {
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

function showControls() {
    const playing = page.playing;
    for (const control of [ui.play, ui.stop, ui.next, ui.seek]) control.disabled = !page.song;
    ui.save.disabled = !page.song || page.saving;
    ui.play.classList.toggle('playing', playing);
    ui.playLabel.textContent = playing ? 'Pause' : 'Play';
    ui.previousSong.disabled = playlist.neighbour(-1) < 0;
    ui.nextSong.disabled = playlist.neighbour(1) < 0;
    ui.clear.disabled = playlist.entries.length === 0;
    ui.total.textContent = playlist.total();
    ui.shuffle.setAttribute('aria-pressed', String(Boolean(playlist.shuffled)));
    ui.repeat.setAttribute('aria-pressed', String(playlist.repeat));
    if (navigator.mediaSession) navigator.mediaSession.playbackState = page.song ? (playing ? 'playing' : 'paused') : 'none';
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

// The song frame heard now, and the report that tells what it plays. A
// context that does not run plays nothing out: all it has is heard.
function catchUp() {
    const at = page.context.state === 'running' ? heardContextFrame() : Infinity;
    while (page.unheard.length > 0 && page.unheard[0].at <= at) {
        page.heard = page.unheard.shift();
        if (page.heard.seek === page.seeking) page.seeking = null;
    }
    if (!page.heard) return null;
    const running = page.heard.playing && page.unheard.length === 0 && page.context.state === 'running';
    return page.heard.frame + (running ? Math.max(0, at - page.heard.at) : 0);
}

function showHeard() {
    const frame = catchUp();
    if (frame === null || !page.song) return;
    page.shownFrame = frame;
    const two = (n) => String(n).padStart(2, '0');
    ui.order.textContent = two(page.heard.order);
    ui.pattern.textContent = two(page.heard.pattern);
    ui.row.textContent = two(page.heard.row);
    // Play goes on past the end of a pass, as in the player: the clock counts
    // on, the bar stands at its end.
    ui.clock.textContent = formatTime(frame);
    if (!page.dragging && page.seeking === null) {
        ui.seek.value = Math.min(frame, page.part.passFrames) / FRAMES_PER_SECOND;
    }
    // Whole seconds, so that a screen reader on the bar is not told ten times a second.
    const spoken = `${spokenTime(frame)} of ${spokenTime(page.part.passFrames)}`;
    if (ui.seek.getAttribute('aria-valuetext') !== spoken) ui.seek.setAttribute('aria-valuetext', spoken);
    patternView.show(page.heard);
    link(frame, page.heard.playing);
}

// Where play stands, for the system's media controls: once a second, as the address.
function showPosition(frame) {
    const duration = page.part.passFrames / FRAMES_PER_SECOND;
    navigator.mediaSession?.setPositionState?.({ duration, position: Math.min(frame / FRAMES_PER_SECOND, duration) });
}

// The address tells the module (?module= for one from this site, ?local=
// for a file of the playlist), its song when it holds more than one, and the
// moment heard, replaced in place (no new history entries): each second
// while playing, and where play stands once it has played. Browsers allow
// only so many replacements a second (Safari: 100 in 30 s).
function link(frame, playing) {
    const second = Math.floor(frame / FRAMES_PER_SECOND);
    if (playing ? second === page.linked.second : page.linked.second === undefined || frame === page.linked.frame) return;
    page.linked = { second, frame: playing ? null : frame };
    showPosition(frame);
    const { url, local } = page.now;
    const module = (url && `?module=${encodeURIComponent(url)}`) || (local && `?local=${encodeURIComponent(local)}`) || '';
    try {
        const song = page.song.parts.length > 1 ? `song=${page.now.part}&` : '';
        history.replaceState(null, '', `${location.pathname}${module}#${song}t=${formatTime(frame)}`);
    } catch {
        // too many: the next second tries again
    }
}

async function post(message, transfer) {
    (await page.audio).node.port.postMessage(message, transfer);
}

// Loads a song {name, bytes, info, index, url or local (its name in the
// playlist), part} into the worklet, from frame `start` of song `part` (or
// the source's, or 1), playing or not.
async function open(source, play, start = 0, part = source.part ?? 1) {
    try {
        page.loading.push({ ...source, part });
        await post({ type: 'load', bytes: source.bytes, part, end: endOf(source.info, part), start });
        if (play) await post({ type: 'play' });
    } catch (error) {
        showMessage(location.protocol === 'file:'
            ? 'Open this page through a web server (for example: python3 -m http.server), not as a file.'
            : `The player could not start: ${error.message}`);
    }
}

// Song `part` of the module loaded, from its start.
function choosePart(part) {
    if (!page.song || part < 1 || part > page.song.parts.length) return;
    page.context.resume(); // inside the click's or the key's handler
    open({ ...page.now, part }, true);
}

async function openEntry(index, play, start = 0, part = 1) {
    const entry = playlist.entries[index];
    page.context.resume(); // inside the click's or the key's handler
    await open({ name: entry.name, bytes: await entry.file.arrayBuffer(), info: entry.info, index, local: entry.name }, play, start, part);
}

// What the core makes of each entry's bytes, without playing it, the
// workers taking turns: a file that is plainly no MOD module is not played.
const readEntries = (entries) => Promise.all(entries.map(async (entry, i) => {
    try {
        const info = await workers.ask({ type: 'info', bytes: await entry.file.arrayBuffer() }, i);
        const playable = info.verdict.code === QELMIN_MOD_MODULE;
        entry.info = { ...info, playable, reason: playable ? '' : refusal(info.verdict) };
    } catch (error) {
        entry.info = { playable: false, reason: `could not be read (${error.message})` };
    }
}));

// The worklet plays the next playable entry, if any, as this one ends.
async function queueNext() {
    const index = page.now && page.now.index >= 0 && endOf(page.now.info) !== null ? playlist.neighbour(1) : -1;
    const entry = playlist.entries[index];
    page.queued = entry ? { name: entry.name, bytes: await entry.file.arrayBuffer(), info: entry.info, index, local: entry.name, part: 1 } : null;
    post({ type: 'queue', bytes: page.queued?.bytes, end: page.queued && endOf(page.queued.info) });
}

const store = openStore();

// Has the store do `act(store)` after what it was asked before, and gives
// the promise of its result (undefined if it fails). Neither the list nor
// the sound waits for it: a slow disk only delays what a reload finds.
function later(act) {
    const result = page.storing.then(async () => act(await store)).catch(() => undefined);
    page.storing = result;
    return result;
}

// Adds files to the playlist, under their names (a path in a folder); the
// first module of them plays at once unless a song is playing.
async function addFiles(files, names = files.map((file) => file.webkitRelativePath || file.name)) {
    if (files.length === 0) return;
    page.context.resume(); // inside the choice's or the drop's handler
    const first = playlist.entries.length;
    const added = files.map((file, i) => ({ name: names[i], file }));
    playlist.entries.push(...added);
    playlist.added(added);
    playlist.show();
    await readEntries(added);
    playlist.show();
    for (const entry of added) {
        entry.key = later((kept) => kept.add({ name: entry.name, file: entry.file }));
    }
    if ((await store).kept) keepForGood();
    const skipped = added.filter((entry) => !entry.info.playable);
    ui.summary.hidden = false;
    ui.summary.textContent = `${added.length} added${skipped.length ? `, ${skipped.length} skipped: ` : '.'}`
        + skipped.map((entry) => `“${entry.name}” (${entry.info.reason})`).join(', ');
    const playable = added.findIndex((entry) => entry.info.playable);
    if (playable >= 0 && !page.playing) await openEntry(first + playable, true);
    queueNext();
    showControls();
}

// The browser may drop a site's storage when it needs room; asked once a
// visit, and a refusal told once, with what it means.
async function keepForGood() {
    if (page.askedToPersist || !navigator.storage?.persist) return;
    page.askedToPersist = true;
    if (!(await navigator.storage.persist()) && !recall(STORAGE_TOLD_KEY, 0, 0, 1)) {
        remember(STORAGE_TOLD_KEY, 1);
        ui.storage.hidden = false;
        ui.storage.textContent = 'This browser may forget this list if it runs short of room (your files stay where they are): '
            + 'add them again then.';
    }
}

function remove(index) {
    const [entry] = playlist.entries.splice(index, 1);
    if (playlist.current > index) playlist.current--;
    else if (playlist.current === index) playlist.current = -1;
    if (playlist.current >= 0) remember(CURRENT_KEY, playlist.current); // the same song after a reload
    if (page.now?.index === index) page.now.index = -1;
    else if (page.now?.index > index) page.now.index--;
    playlist.show();
    queueNext();
    showControls();
    later(async (kept) => {
        const key = await entry.key; // set once its addition is done, which came first
        if (key !== undefined) await kept.remove(key);
    });
}

// Moves an entry to another place in the list, the song playing and the
// focus with it; the store is written again in the new order.
function move(from, to) {
    if (to < 0 || to >= playlist.entries.length || from === to) return;
    const playing = playlist.entries[playlist.current];
    const focused = playlist.entries[from].row.contains(document.activeElement) && document.activeElement;
    const [entry] = playlist.entries.splice(from, 1);
    playlist.entries.splice(to, 0, entry);
    playlist.current = playlist.entries.indexOf(playing);
    if (page.now?.index >= 0) page.now.index = playlist.current;
    if (playlist.current >= 0) remember(CURRENT_KEY, playlist.current);
    playlist.show();
    if (focused) focused.focus();
    queueNext();
    showControls();
    later((kept) => kept.clear());
    for (const each of playlist.entries) each.key = later((kept) => kept.add({ name: each.name, file: each.file }));
}

function clearAll() {
    playlist.entries = [];
    playlist.current = -1;
    if (page.now) page.now.index = -1;
    playlist.show();
    queueNext();
    showControls();
    later((kept) => kept.clear());
}

function step(direction) {
    const index = playlist.neighbour(direction);
    if (index >= 0) openEntry(index, true);
}

// Play and pause; the context is resumed right in the click or key handler.
function togglePlay() {
    if (!page.song) return;
    if (page.playing) {
        post({ type: 'pause' });
    } else {
        page.context.resume();
        post({ type: 'play' });
    }
}

function send(type) {
    if (page.song) post({ type });
}

// Where the bar can go: within one pass.
const seekTo = (seconds) => seekFrame(Math.round(Math.min(Math.max(seconds, 0), ui.seek.max) * FRAMES_PER_SECOND));

function seekFrame(frame) {
    if (!page.song) return;
    page.seeking = frame;
    ui.seek.value = frame / FRAMES_PER_SECOND; // the bar stands there until the seek is heard
    page.context.resume(); // the worklet makes the seek, and the clock moves, before play too
    post({ type: 'seek', frame });
}

function setMask(channels) {
    page.mask = channels;
    patternView.showMuted(page.mask);
    post({ type: 'mute', mask: page.mask });
}
function toggleMute(channel) {
    if (page.song && channel < page.song.channels) setMask(page.mask ^ (1 << channel));
}
// Only that channel sounds; soloing it again brings all back.
function solo(channel) {
    if (!page.song || channel >= page.song.channels) return;
    const others = ((1 << page.song.channels) - 1) & ~(1 << channel);
    setMask(page.mask === others ? 0 : others);
}

// One pass (or the passes set) as qelmin-render writes it, with the mix heard.
async function saveWav() {
    if (!page.song || page.saving) return;
    const frames = passesOf(page.part) ?? page.part.passFrames;
    if (frames > MAX_WAV_FRAMES) {
        showMessage(`A WAV file holds at most ${MAX_WAV_FRAMES.toLocaleString('en-US')} frames (${formatTime(MAX_WAV_FRAMES)}); `
            + `this song's passes are ${formatTime(frames)}.`);
        return;
    }
    page.saving = true;
    ui.save.textContent = 'Saving…';
    showControls();
    try {
        const { blob } = await workers.ask({
            type: 'wav', bytes: page.now.bytes, part: page.now.part, frames, mask: page.mask,
            separation: Number(ui.separation.value), volume: Number(ui.volume.value),
        }, workers.count - 1);
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        const song = page.song.parts.length > 1 ? `.s${String(page.now.part).padStart(2, '0')}` : ''; // as qelmin-render --subsong all names it
        link.download = `${page.now.name.replace(/^.*\//, '').replace(/\.[^.]*$/, '') || 'song'}${song}.wav`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    } catch (error) {
        showMessage(`The WAV file could not be made: ${error.message}`);
    }
    page.saving = false;
    ui.save.textContent = 'Save WAV';
    showControls();
}

// Left and right, drawn over each other.
const waveSamples = new Float32Array(2048);
function draw(analysers) {
    if (analysers[0].context !== page.context) return; // a context given up
    showHeard();
    page.waveform.draw(Number(ui.seek.value) / (Number(ui.seek.max) || 1));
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

// Emptied after each choice, so that choosing the same files again adds them again.
for (const input of [ui.file, ui.folder]) {
    input.addEventListener('change', () => {
        const files = [...input.files];
        input.value = '';
        addFiles(files);
    });
}
ui.play.addEventListener('click', togglePlay);
ui.stop.addEventListener('click', () => send('stop'));
ui.next.addEventListener('click', () => send('skip'));
ui.previousSong.addEventListener('click', () => step(-1));
ui.nextSong.addEventListener('click', () => step(1));
ui.save.addEventListener('click', saveWav);
ui.clear.addEventListener('click', clearAll);
// Shuffle and repeat change what plays next; the browser remembers them.
function setOrder(shuffle, repeat) {
    playlist.shuffle(shuffle);
    playlist.repeat = repeat;
    remember(SHUFFLE_KEY, Number(shuffle));
    remember(REPEAT_KEY, Number(repeat));
    queueNext();
    showControls();
}
ui.shuffle.addEventListener('click', () => setOrder(!playlist.shuffled, playlist.repeat));
ui.repeat.addEventListener('click', () => setOrder(Boolean(playlist.shuffled), !playlist.repeat));
ui.passes.addEventListener('change', () => {
    remember(PASSES_KEY, ui.passes.value);
    if (page.now) post({ type: 'end', frame: endOf(page.now.info, page.now.part) });
    queueNext();
});

ui.seek.addEventListener('pointerdown', () => { page.dragging = true; });
ui.seek.addEventListener('change', () => { page.dragging = false; });
ui.seek.addEventListener('input', () => seekTo(Number(ui.seek.value)));
ui.seek.addEventListener('keydown', (event) => {
    const step = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    seekTo(Number(ui.seek.value) + step * SEEK_STEP_SECONDS);
});

ui.volume.addEventListener('input', () => {
    ui.volumeValue.textContent = `${ui.volume.value} %`;
    remember(VOLUME_KEY, ui.volume.value);
    post({ type: 'volume', percent: Number(ui.volume.value) });
});
ui.separation.addEventListener('input', () => {
    ui.separationValue.textContent = `${ui.separation.value} %`;
    remember(SEPARATION_KEY, ui.separation.value);
    post({ type: 'separation', percent: Number(ui.separation.value) });
});
ui.volumeValue.textContent = `${ui.volume.value} %`;
ui.separationValue.textContent = `${ui.separation.value} %`;

// Keys 1 ... 9, 0, E and T mute channels 1 ... 12, as in the terminal player.
const KEYS = {
    ' ': togglePlay, z: () => send('skip'), Escape: () => send('stop'), '?': () => ui.keys.showModal(),
    n: () => step(1), p: () => step(-1), '!': () => setMask(0),
    '<': () => choosePart(page.now?.part - 1), '>': () => choosePart(page.now?.part + 1),
};
// Space plays and pauses wherever focus is, a button's too, except where
// it types; the key-help overlay takes the keys while open.
const typing = (target) => target.matches?.('input[type=text], input[type=search], textarea, [contenteditable]');
document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey || ui.keys.open || typing(event.target)) return;
    const digit = event.key.length === 1 ? '1234567890et'.indexOf(event.key.toLowerCase()) : -1;
    const action = digit >= 0 ? () => toggleMute(digit) : KEYS[event.key.length === 1 ? event.key.toLowerCase() : event.key];
    if (!action || (event.key !== ' ' && event.target.matches?.('select'))) return;
    event.preventDefault();
    action(); // every key repeat acts once more, as in the player
});
// A focused button would take the Space let go as its click.
document.addEventListener('keyup', (event) => {
    if (event.key === ' ' && !typing(event.target)) event.preventDefault();
});

// The lock screen's and the media keys' controls.
const MEDIA_ACTIONS = {
    play: () => !page.playing && togglePlay(), pause: () => page.playing && togglePlay(), stop: () => send('stop'),
    previoustrack: () => step(-1), nexttrack: () => step(1), seekto: ({ seekTime }) => seekTo(seekTime),
    seekbackward: () => seekTo(Number(ui.seek.value) - SEEK_STEP_SECONDS),
    seekforward: () => seekTo(Number(ui.seek.value) + SEEK_STEP_SECONDS),
};
for (const [action, handler] of Object.entries(MEDIA_ACTIONS)) {
    try {
        navigator.mediaSession?.setActionHandler(action, handler);
    } catch {
        // an action this browser does not know
    }
}

document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
// A dropped folder's files, every level down, through its file system
// entries (taken in the drop's handler, after which they are gone).
async function dropped(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry?.());
    if (!entries.some((entry) => entry?.isDirectory)) return addFiles([...transfer.files]);
    const files = [];
    const names = [];
    const visit = async (entry) => {
        if (entry.isFile) {
            files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
            names.push(entry.fullPath.slice(1));
            return;
        }
        const reader = entry.createReader(); // gives a folder's entries in batches, then none
        const batch = () => new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        for (let inside = await batch(); inside.length > 0; inside = await batch()) {
            for (const each of inside) await visit(each);
        }
    };
    for (const entry of entries.filter(Boolean)) await visit(entry);
    return addFiles(files, names);
}
document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    page.context.resume(); // inside the drop's handler
    dropped(event.dataTransfer);
});

// A locked phone or a page in the background suspends the sound, and after
// an interruption resume() can fail: then a new context plays on from the
// frame heard.
const RESUME_WAIT_MS = 1500;
document.addEventListener('visibilitychange', async () => {
    if (document.hidden) {
        page.playingWhenHidden = page.playing;
        return;
    }
    if (!page.playingWhenHidden || page.context.state === 'running') return;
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

// The song and moment an address asks for: #song=2&t=1:23.5 (or seconds;
// either part may be left out), as the part and the frame.
function linked() {
    const asked = /^#(?:song=(\d+))?&?(?:t=(?:(\d+):)?(\d+(?:\.\d+)?))?$/.exec(location.hash);
    return {
        part: Number(asked?.[1] ?? 1),
        frame: asked?.[3] ? Math.round((Number(asked[2] ?? 0) * 60 + Number(asked[3])) * FRAMES_PER_SECOND) : 0,
    };
}

// The song a link asks for, if the module holds it, else its first.
const linkedPart = (info, part) => (info.playable && partOf(info.song, part) ? part : 1);

// What the page opens with: the module the address names (from this site
// only, or of the playlist kept here), else the playlist kept, else the demo.
async function start() {
    const kept = await (await store).all().catch(() => []);
    playlist.entries = kept;
    playlist.repeat = Boolean(recall(REPEAT_KEY, 0, 0, 1));
    if (recall(SHUFFLE_KEY, 0, 0, 1)) playlist.shuffle(true);
    playlist.show();
    await readEntries(kept);
    playlist.show();
    showControls();
    const search = new URLSearchParams(location.search);
    const local = search.get('local');
    if (local !== null) {
        const index = kept.findIndex((entry) => entry.name === local);
        if (!playlist.playable(index)) {
            showMessage(`“${local}” is a file of a playlist that this browser does not hold: add the file here to play it.`);
            return;
        }
        const { part, frame } = linked();
        return openEntry(index, false, frame, linkedPart(kept[index].info, part));
    }
    const asked = search.get('module');
    let url = asked ? new URL(asked, location.href) : new URL('demo.mod', import.meta.url);
    if (url.origin !== location.origin) {
        showMessage(`Only modules from this site are opened, not ${url.href}.`);
        url = null;
    } else if (!asked && kept.length > 0) {
        const index = recall(CURRENT_KEY, 0, 0, kept.length - 1);
        if (playlist.playable(index)) return openEntry(index, false);
    }
    const response = url && await fetch(url).catch(() => null);
    if (!response?.ok) {
        if (asked && url) showMessage(`The module ${url.pathname} could not be fetched.`);
        return;
    }
    const bytes = await response.arrayBuffer();
    const name = asked ? url.pathname.replace(/^.*\//, '') : 'demo.mod, the demo module';
    const source = { name, file: new Blob([bytes]), index: -1, url: asked && url.pathname + url.search };
    await readEntries([source]);
    if (!source.info.playable) {
        showMessage(`The module ${url.pathname} is not played: ${source.info.reason}.`);
        return;
    }
    const { part, frame } = linked();
    await open({ ...source, bytes }, false, frame, linkedPart(source.info, part));
}
start();
// A moment typed in, past a pass too, or another song of the module.
window.addEventListener('hashchange', () => {
    const { part, frame } = linked();
    if (!page.song || part === page.now.part) seekFrame(frame);
    else if (partOf(page.song, part)) open({ ...page.now, part }, page.playing, frame);
});

if (navigator.serviceWorker) navigator.serviceWorker.register('sw.js').catch(() => {});

