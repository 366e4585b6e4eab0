// The playlist: one row a file, with its title (or the file name), channels,
// the length of its first song's pass and how many songs it holds, read by
// the core without playing; a file that is no module stays in the list,
// marked with the reason, and is skipped.

import { decodeText, formatTime, partOf, songCount } from './song-panel.js';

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

    show() {
        this.list.replaceChildren(...this.entries.map((entry, index) => {
            const row = document.createElement('li');
            const { info } = entry;
            const title = info?.song && decodeText(info.song.title);
            let facts = 'reading…';
            if (info) {
                facts = info.playable
                    ? [`${info.song.channels} ch`, formatTime(partOf(info.song, 1).passFrames),
                        ...(info.song.parts.length > 1 ? [songCount(info.song)] : [])].join(' · ')
                    : `skipped: ${info.reason}`;
            }
            row.innerHTML = '<button type="button" class="entry"><span class="entry-title"></span>'
                + '<span class="entry-facts"></span></button><button type="button" class="remove">×</button>';
            row.querySelector('.entry-title').textContent = title || entry.name;
            row.querySelector('.entry-facts').textContent = facts;
            row.querySelector('.remove').setAttribute('aria-label', `Remove ${title || entry.name}`);
            row.querySelector('.entry').disabled = Boolean(info) && !info.playable;
            row.classList.toggle('bad', Boolean(info) && !info.playable);
            if (index === this.current) row.setAttribute('aria-current', 'true');
            return row;
        }));
    }
}
