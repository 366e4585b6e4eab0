// What the module says about itself: title, format, length of one pass, the
// songs it holds and its sample slots (where module authors write their
// greetings).

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND } from './api-constants.js';

const utf8 = new TextDecoder();
export const decodeText = (bytes) => utf8.decode(bytes);

// 83.25 s reads 1:23.2; tenths are cut, never rounded up past the frame heard.
const tenthsOf = (frames) => Math.floor((frames / FRAMES_PER_SECOND) * 10);
const minutesAndSeconds = (seconds) => `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;

export function formatTime(frames) {
    const tenths = tenthsOf(frames);
    return `${minutesAndSeconds(Math.floor(tenths / 10))}.${tenths % 10}`;
}

// The same in whole seconds, 1:23, for screen readers.
export const spokenTime = (frames) => minutesAndSeconds(Math.floor(tenthsOf(frames) / 10));

// "2 songs": the songs a module holds, each a part of its one order list.
export const songCount = (song) => `${song.parts.length} songs`;

// The facts of the song `part` (from 1) of a module.
export const partOf = (song, part) => song.parts[part - 1];

// The module's songs as buttons, the one playing pressed, when it holds
// more than one; `choose(part)` plays one. The buttons are kept while the
// module is, so that focus stays on the one chosen.
export function showParts(ui, song, part, choose) {
    const count = song ? song.parts.length : 0;
    ui.parts.hidden = count < 2;
    if (ui.parts.song !== song) {
        ui.parts.song = song;
        ui.parts.replaceChildren(...(count < 2 ? [] : song.parts.map((facts) => {
            const button = document.createElement('button');
            button.type = 'button';
            button.textContent = `${facts.number} · ${formatTime(facts.passFrames)}`;
            button.setAttribute('aria-label', `Song ${facts.number} of ${count}, from order ${facts.startOrder}, `
                + `${spokenTime(facts.passFrames)}`);
            button.addEventListener('click', () => choose(facts.number));
            return button;
        })));
    }
    [...ui.parts.children].forEach((button, i) => button.setAttribute('aria-pressed', String(i + 1 === part)));
}

export function showSong(ui, song, part = 1) {
    const title = song ? decodeText(song.title) : '';
    ui.title.textContent = title || (song ? '(untitled)' : '\u00a0'); // no song, no title: the line stays
    ui.title.classList.toggle('untitled', Boolean(song) && !title);
    if (!song) {
        ui.format.textContent = '--';
        ui.duration.textContent = '--';
        ui.samples.replaceChildren();
        return;
    }
    const tag = decodeText(song.tag);
    ui.format.textContent = `${tag ? `“${tag}”` : 'no format tag, 15 samples'} · ${song.channels} channels`;
    const { passFrames } = partOf(song, part);
    ui.duration.textContent = `${formatTime(passFrames)} a pass${song.parts.length > 1 ? `, song ${part} of ${song.parts.length}` : ''}`;
    ui.samples.replaceChildren(...song.slots.map((slot) => {
        const row = document.createElement('tr');
        const loop = slot.loopLength ? `${slot.loopStart}+${slot.loopLength}` : '';
        for (const text of [String(slot.number).padStart(2, '0'), decodeText(slot.name),
            slot.length || '', loop, slot.length ? slot.volume : '']) {
            const cell = document.createElement('td');
            cell.textContent = text;
            row.append(cell);
        }
        row.classList.toggle('empty', slot.length === 0);
        return row;
    }));
}
