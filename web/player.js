// The page: keeps a playlist of modules, hands the one playing to the audio
// worklet (which runs the qelmin core) and shows what is being heard; the
// workers read the modules, draw the seek bar's waveform and save WAV files.
// This file begins each song and opens the page; each concern has its own
// file, all reading the page's state in state.js.

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND } from './api-constants.js';
import { open, post, startContext } from './audio.js';
import { patternView } from './channels.js';
import { workers } from './core-module.js';
import './controls.js';
import './drop.js';
import { ui } from './elements.js';
import { forgetHeard, showHeard } from './heard-view.js';
import './keys.js';
import {
    addFiles, clearAll, lastPlayed, openEntry, playingEntry, playlist, queueNext, readEntries, restore, setOrder, step,
} from './library.js';
import { link, linked, linkedPart } from './links.js';
import { appendConsole, clearConsole, showMessage } from './messages.js';
import { saveWav } from './save-wav.js';
import { drawScope } from './scope.js';
import { endOf, keepMix, keepPasses } from './settings.js';
import { decodeText, formatTime, partOf, showParts, showSong } from './song-panel.js';
import { changed, page, reported, songAdvanced, songLoaded } from './state.js';
import { choosePart, seekFrame } from './transport.js';

// A song the worklet has started, shown: `facts` from its load.
function begin(facts) {
    const source = page.now;
    forgetHeard();
    clearConsole();
    ui.song.textContent = source.name;
    link(source.start ?? 0, false); // the address names this song from now, before it is heard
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
    playingEntry(source.index);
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

function onWorkletMessage(message) {
    switch (message.type) {
    case 'loaded':
        songLoaded(message);
        begin(message);
        break;
    case 'advanced':
        songAdvanced(message);
        begin(message);
        break;
    case 'line':
        appendConsole(message.text);
        break;
    case 'cells':
        patternView.addCells(message.pattern, message.cells);
        break;
    case 'state':
        reported(message);
        break;
    }
    changed();
}

// Each animation frame: what is heard, the seek bar's picture and the live waveform.
function draw(analysers) {
    if (analysers[0].context !== page.context) return; // a context given up
    showHeard();
    page.waveform.draw(Number(ui.seek.value) / (Number(ui.seek.max) || 1));
    drawScope(ui.wave, analysers);
    requestAnimationFrame(() => draw(analysers));
}

startContext({ message: onWorkletMessage, frame: draw });

// Emptied after each choice, so that choosing the same files again adds them again.
for (const input of [ui.file, ui.folder]) {
    input.addEventListener('change', () => {
        const files = [...input.files];
        input.value = '';
        addFiles(files);
    });
}
ui.previousSong.addEventListener('click', () => step(-1));
ui.nextSong.addEventListener('click', () => step(1));
ui.save.addEventListener('click', saveWav);
ui.clear.addEventListener('click', clearAll);
ui.shuffle.addEventListener('click', () => setOrder(!playlist.shuffled, playlist.repeat));
ui.repeat.addEventListener('click', () => setOrder(Boolean(playlist.shuffled), !playlist.repeat));
keepPasses(() => {
    if (page.now) post({ type: 'end', frame: endOf(page.now.info, page.now.part) });
    queueNext();
});
keepMix((percent) => post({ type: 'volume', percent }), (percent) => post({ type: 'separation', percent }));

// What the page opens with: the module the address names (from this site
// only, or of the playlist kept here), else the playlist kept, else the demo.
async function start() {
    const kept = await restore();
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
        const index = lastPlayed();
        if (index >= 0) return openEntry(index, false);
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
