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
    // `actions`: play(index), remove(index) and move(from, to), called from
    // the rows: a click, its ×, a drag onto another row, Alt+↑ and Alt+↓.
    constructor(list, actions) {
        this.list = list;
        this.entries = []; // {key, name, file, info}: info undefined while the core reads it, key a promise until stored
        this.current = -1; // the entry playing, or -1 for a song from elsewhere
        this.shuffled = null; // the entries in the order shuffle plays them, null: in the list's order
        this.repeat = false; // on from the first after the last
        list.addEventListener('click', (event) => {
            const row = event.target.closest('li');
            if (!row) return;
            const index = [...this.list.children].indexOf(row);
            if (event.target.closest('.remove')) actions.remove(index);
            else if (this.playable(index)) actions.play(index);
        });
        const indexOf = (event) => [...this.list.children].indexOf(event.target.closest?.('li'));
        list.addEventListener('keydown', (event) => {
            const step = event.altKey && { ArrowUp: -1, ArrowDown: 1 }[event.key];
            if (!step || indexOf(event) < 0) return;
            event.preventDefault();
            actions.move(indexOf(event), indexOf(event) + step);
        });
        list.addEventListener('dragstart', (event) => { this.dragged = indexOf(event); });
        list.addEventListener('dragover', (event) => {
            if (this.dragged >= 0) event.preventDefault(); // a row may land here; files dropped go to the page
        });
        list.addEventListener('drop', (event) => {
            if (!(this.dragged >= 0)) return;
            event.preventDefault();
            event.stopPropagation();
            if (indexOf(event) >= 0) actions.move(this.dragged, indexOf(event));
            this.dragged = -1;
        });
    }

    playable(index) {
        return Boolean(this.entries[index]?.info?.playable);
    }

    // The playable entry `step` (1 or -1) away from the current one, in
    // the list's order or the shuffled one, round again with repeat; or -1.
    neighbour(step) {
        const order = this.shuffled ? this.shuffled.filter((entry) => this.entries.includes(entry)) : this.entries;
        const count = order.length;
        const at = order.indexOf(this.entries[this.current]);
        for (let i = at + step, seen = 1; seen < count || (at < 0 && seen === count); i += step, seen++) {
            if (!this.repeat && (i < 0 || i >= count)) break;
            const index = this.entries.indexOf(order[(i + count) % count]);
            if (this.playable(index)) return index;
        }
        return this.repeat && this.playable(this.current) ? this.current : -1; // repeat: the one song again
    }

    // A new order for shuffle, the entry playing first; null: none.
    shuffle(on) {
        if (!on) {
            this.shuffled = null;
            return;
        }
        const rest = this.entries.filter((_, index) => index !== this.current);
        for (let i = rest.length - 1; i > 0; i--) {
            const j = Math.floor(Math.random() * (i + 1));
            [rest[i], rest[j]] = [rest[j], rest[i]];
        }
        this.shuffled = [...this.entries.slice(this.current, this.current + 1), ...rest];
    }

    // Entries added while shuffled join its order at the end.
    added(entries) {
        this.shuffled?.push(...entries);
    }

    // "3 songs · 4:12.5": the playable entries and their first passes.
    total() {
        const songs = this.entries.filter((entry) => entry.info?.playable);
        const frames = songs.reduce((sum, entry) => sum + partOf(entry.info.song, 1).passFrames, 0);
        return songs.length ? `${songs.length} ${songs.length === 1 ? 'song' : 'songs'} · ${formatTime(frames)}` : '';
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
        row.draggable = true;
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
