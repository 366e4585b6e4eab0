// The playlist: one row a file, with its title (or the file name), channels,
// the length of its first song's pass and how many songs it holds, read by
// the core without playing; a file that is no module stays in the list,
// marked with the reason, and is skipped.

import { QELMIN_EMPTY_SONG, QELMIN_OTHER_FORMAT, QELMIN_SHORTER_THAN_HEADER } from './api-constants.js';
import { decodeText, formatTime, partOf, songCount } from './song-panel.js';

// Why the core's verdict on a file (core.js's verdict()) keeps it from play.
export function refusal({ code, format }) {
    if (code === QELMIN_OTHER_FORMAT) return `${/^[AEFHILMNORSX]/.test(format) ? 'an' : 'a'} ${format} module: qelmin plays MOD modules`;
    if (code === QELMIN_SHORTER_THAN_HEADER) return 'too short to be a module';
    if (code === QELMIN_EMPTY_SONG) return 'not a module: its song is empty';
    return 'not a module: shorter than the patterns and samples its header describes';
}

export class Playlist {
    // `actions`: play(index) and remove(index), called from the rows.
    constructor(list, actions) {
        this.list = list;
        this.entries = []; // {key, name, file, info}: info undefined while the core reads it, key a promise until stored
        this.current = -1; // the entry playing, or -1 for a song from elsewhere
        list.addEventListener('click', (event) => {
            const row = event.target.closest('li');
            if (!row) return;
            const index = [...this.list.children].indexOf(row);
            if (event.target.closest('.remove')) actions.remove(index);
            else if (this.playable(index)) actions.play(index);
        });
    }

    playable(index) {
        return Boolean(this.entries[index]?.info?.playable);
    }

    // The playable entry `step` (1 or -1) away from the current one, or -1.
    neighbour(step) {
        for (let i = this.current + step; i >= 0 && i < this.entries.length; i += step) {
            if (this.playable(i)) return i;
        }
        return -1;
    }

    // Each entry keeps its row, so that focus stays where it was; the row
    // playing is scrolled into view.
    show() {
        const rows = this.entries.map((entry, index) => {
            entry.row ??= this.makeRow();
            this.fill(entry, index === this.current);
            return entry.row;
        });
        for (const row of [...this.list.children]) {
            if (!rows.includes(row)) row.remove();
        }
        rows.forEach((row, index) => {
            if (this.list.children[index] !== row) this.list.insertBefore(row, this.list.children[index] ?? null);
        });
        this.entries[this.current]?.row.scrollIntoView({ block: 'nearest' });
    }

    makeRow() {
        const row = document.createElement('li');
        row.innerHTML = '<button type="button" class="entry"><span class="entry-title"></span>'
            + '<span class="entry-facts"></span></button><button type="button" class="remove">×</button>';
        return row;
    }

    fill(entry, current) {
        const { row, info } = entry;
        const title = info?.playable && decodeText(info.song.title);
        let facts = 'reading…';
        if (info) {
            facts = info.playable
                ? [`${info.song.channels} ch`, formatTime(partOf(info.song, 1).passFrames),
                    ...(info.song.parts.length > 1 ? [songCount(info.song)] : [])].join(' · ')
                : `skipped: ${info.reason}`;
        }
        row.querySelector('.entry-title').textContent = title || entry.name;
        row.querySelector('.entry-facts').textContent = facts;
        row.querySelector('.remove').setAttribute('aria-label', `Remove ${title || entry.name}`);
        row.querySelector('.entry').disabled = Boolean(info) && !info.playable;
        row.classList.toggle('bad', Boolean(info) && !info.playable);
        if (current) row.setAttribute('aria-current', 'true');
        else row.removeAttribute('aria-current');
    }
}
