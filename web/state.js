// What the page plays and shows, in one place that each part reads. The
// songs sent, begun and heard change it through the functions here; a field
// a part alone keeps up is changed by that part only (named beside it).
// changed() tells the parts that show it (the controls). The tests import
// it (web/test/page-hooks.js).

import { ui } from './elements.js';
import { partOf } from './song-panel.js';
import { Waveform } from './waveform.js';

export const page = {
    context: null, // the audio context (audio.js): made again when an old one cannot resume
    audio: null, // the promise of the worklet's node and the analysers of its output
    now: null, // the song loaded: {name, bytes, info, index (in the playlist, or -1), url, part (from 1)}
    loading: [], // songs sent to the worklet, not yet reported loaded
    queued: null, // the song the worklet plays when this one is over (library.js)
    song: null, // the song information of the song playing, null if none plays
    part: null, // of song.parts, the one playing
    mask: 0, // the channels muted (channels.js)
    unheard: [], // the worklet's state reports not yet heard, oldest first
    heard: null, // the report being heard
    dragging: false, // the seek bar held (transport.js)
    seeking: null, // the frame of a seek not yet heard
    shownFrame: null, // the song frame the page shows as heard (heard-view.js)
    loads: 0, // modules the worklet has loaded, playable or not
    linked: {}, // what the address carries of the song: the second and the frame (links.js)
    saving: false, // a WAV file being made (save-wav.js)
    storing: Promise.resolve(), // the last of what the store was asked to do (library.js)
    waveform: new Waveform(ui.waveform), // the seek bar's picture
    get latest() { return this.unheard.at(-1) ?? this.heard; }, // the worklet's latest report
    get playing() { return Boolean(this.latest?.playing) && this.context.state === 'running'; },
};

const listeners = [];
export const whenChanged = (listener) => listeners.push(listener);
export function changed() {
    for (const listener of listeners) listener();
}

// A song sent to the worklet to load.
export const loadSent = (source) => page.loading.push(source);

// A seek sent to the worklet, to frame `frame`: the bar shows it until heard.
export function seekSent(frame) {
    page.seeking = frame;
}

// The song loaded has a new place in the playlist: `index`, or -1 for none.
export function placeInList(index) {
    if (page.now) page.now.index = index;
}

// A report of the worklet's, to be heard when the audio clock reaches it.
export const reported = (report) => page.unheard.push(report);

// The song the worklet has loaded, or gone on to when the one before was
// over: `facts` from its load.
export const songLoaded = (facts) => songBegun(page.loading.shift(), facts);
export const songAdvanced = (facts) => songBegun(page.queued ?? page.now, facts);

function songBegun(source, facts) {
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
}

// The reports heard by context frame `at`, the latest of them the one being
// heard; and the song frame heard then. A context that does not run plays
// nothing out: all it has is heard.
export function hear(at) {
    while (page.unheard.length > 0 && page.unheard[0].at <= at) {
        page.heard = page.unheard.shift();
        if (page.heard.seek === page.seeking) page.seeking = null;
    }
    if (!page.heard) return null;
    const running = page.heard.playing && page.unheard.length === 0 && page.context.state === 'running';
    return page.heard.frame + (running ? Math.max(0, at - page.heard.at) : 0);
}
