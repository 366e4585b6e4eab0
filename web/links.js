// The address of the song heard: the module (?module= for one from this
// site, ?local= for a file of the playlist), its song when it holds more
// than one, and the moment (#song=2&t=1:23.5); and where play stands for
// the system's media controls.

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND } from './api-constants.js';
import { formatTime, partOf } from './song-panel.js';
import { page } from './state.js';

// Where play stands, for the system's media controls: once a second, as the address.
function showPosition(frame) {
    const duration = page.part.passFrames / FRAMES_PER_SECOND;
    navigator.mediaSession?.setPositionState?.({ duration, position: Math.min(frame / FRAMES_PER_SECOND, duration) });
}

// The address, replaced in place (no new history entries): each second
// while playing, and where play stands once it has played. Browsers allow
// only so many replacements a second (Safari: 100 in 30 s).
export function link(frame, playing) {
    const { url, local } = page.now;
    const module = (url && `?module=${encodeURIComponent(url)}`) || (local && `?local=${encodeURIComponent(local)}`) || '';
    const song = page.song?.parts.length > 1 ? `song=${page.now.part}&` : '';
    // An address that names another module or song is replaced at once,
    // played or not: a reload or a copied link must not bring back the song before.
    const named = location.search === module && (song === '' || location.hash.startsWith(`#${song}`));
    const second = Math.floor(frame / FRAMES_PER_SECOND);
    if (named && (playing ? second === page.linked.second : page.linked.second === undefined || frame === page.linked.frame)) return;
    page.linked = { second, frame: playing ? null : frame };
    showPosition(frame);
    try {
        history.replaceState(null, '', `${location.pathname}${module}#${song}t=${formatTime(frame)}`);
    } catch {
        // too many: the next second tries again
    }
}

// The song and moment an address asks for: #song=2&t=1:23.5 (or seconds;
// either part may be left out), as the part and the frame.
export function linked() {
    const asked = /^#(?:song=(\d+))?&?(?:t=(?:(\d+):)?(\d+(?:\.\d+)?))?$/.exec(location.hash);
    return {
        part: Number(asked?.[1] ?? 1),
        frame: asked?.[3] ? Math.round((Number(asked[2] ?? 0) * 60 + Number(asked[3])) * FRAMES_PER_SECOND) : 0,
    };
}

// The song a link asks for, if the module holds it, else its first.
export const linkedPart = (info, part) => (info.playable && partOf(info.song, part) ? part : 1);
