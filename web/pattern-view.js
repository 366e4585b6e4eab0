// The pattern being heard: one line a row, one column a channel, the row
// heard centred and highlighted, and over each channel a level meter and what
// it plays now. A click on a channel's head mutes it or brings it back, a
// click with a modifier key (or a long press) solos it. Its columns follow
// the --channels property the page sets for the whole card.

import { ROWS_PER_PATTERN, cellText, channelText } from './cells.js';

const FULL_MIX_VOLUME = 64;
const LONG_PRESS_MS = 500;

export class PatternView {
    // `actions`: mute(channel) and solo(channel).
    constructor(root, actions) {
        this.heads = root.querySelector('.pattern-heads');
        this.rows = root.querySelector('.pattern-rows');
        this.window = root.querySelector('.pattern-window');
        this.cells = new Map(); // pattern number → its cells, as the worklet sends them
        this.reset(0);
        let press = null; // the long press being timed
        this.heads.addEventListener('pointerdown', (event) => {
            const channel = this.channelAt(event);
            if (channel < 0) return;
            press = { done: false };
            const timing = press;
            press.timer = setTimeout(() => { timing.done = true; actions.solo(channel); }, LONG_PRESS_MS);
        });
        const cancel = () => clearTimeout(press?.timer);
        this.heads.addEventListener('pointerup', cancel);
        this.heads.addEventListener('pointerleave', cancel);
        this.heads.addEventListener('contextmenu', (event) => event.preventDefault()); // a phone's long press
        this.heads.addEventListener('click', (event) => {
            const channel = this.channelAt(event);
            if (channel < 0 || press?.done) {
                press = null;
                return;
            }
            if (event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) actions.solo(channel);
            else actions.mute(channel);
        });
    }

    channelAt(event) {
        return this.buttons.indexOf(event.target.closest('.pattern-head'));
    }

    showMuted(mask) {
        this.buttons.forEach((head, c) => head.setAttribute('aria-pressed', String(Boolean(mask & (1 << c)))));
    }

    // A new module: its channel count, and no cells yet.
    reset(channels) {
        this.channels = channels;
        this.cells.clear();
        this.shown = { pattern: -1, row: -1 };
        this.rows.replaceChildren();
        this.heads.replaceChildren(...Array.from({ length: channels }, (_, c) => {
            const head = document.createElement('button');
            head.type = 'button';
            head.className = 'pattern-head';
            head.title = 'Click: mute; Shift-click or long press: solo';
            head.setAttribute('aria-pressed', 'false');
            head.innerHTML = `<span class="visually-hidden">Mute channel </span><span>${c + 1}</span><span class="meter" role="meter" aria-valuemin="0" `
                + `aria-valuemax="${FULL_MIX_VOLUME}" aria-label="Channel ${c + 1} level"><span></span></span>`
                + '<span class="playing-now"></span>';
            return head;
        }));
        this.buttons = [...this.heads.children];
        this.meters = [...this.heads.querySelectorAll('.meter')];
        this.nows = [...this.heads.querySelectorAll('.playing-now')];
        this.levels = new Float32Array(channels);
    }

    addCells(pattern, cells) {
        this.cells.set(pattern, cells);
        if (pattern === this.shown.pattern) this.shown.pattern = -1; // redraw with them
    }

    show({ pattern, row, channels, mask }) {
        if (pattern !== this.shown.pattern) {
            this.drawPattern(pattern);
            this.shown = { pattern, row: -1 };
        }
        if (row !== this.shown.row) {
            this.rows.children[this.shown.row]?.classList.remove('heard');
            this.rows.children[row]?.classList.add('heard');
            this.rows.children[row]?.setAttribute('aria-current', 'true');
            this.rows.children[this.shown.row]?.removeAttribute('aria-current');
            this.shown.row = row;
            this.centre(row);
        }
        channels.forEach(([sample, period16, volume, mixVolume], c) => {
            this.meter(c, mask & (1 << c) ? 0 : mixVolume); // a muted channel is silent
            const now = channelText(sample, period16, volume);
            if (this.nows[c].textContent !== now) this.nows[c].textContent = now;
        });
    }

    drawPattern(pattern) {
        const cells = this.cells.get(pattern);
        let html = '';
        for (let row = 0; row < ROWS_PER_PATTERN; row++) {
            html += `<div class="pattern-row"><span class="row-number">${String(row).padStart(2, '0')}</span>`;
            for (let c = 0; c < this.channels; c++) {
                const at = (row * this.channels + c) * 4;
                const text = cells ? cellText(cells[at], cells[at + 1], cells[at + 2], cells[at + 3]) : '';
                html += `<span class="cell">${text}</span>`;
            }
            html += '</div>';
        }
        this.rows.innerHTML = html;
    }

    // The row heard sits in the middle of the window.
    centre(row) {
        const line = this.rows.firstElementChild?.offsetHeight ?? 0;
        const middle = (this.window.clientHeight - line) / 2;
        this.rows.style.transform = `translateY(${Math.round(middle - row * line)}px)`;
    }

    // Jumps up with the sound, falls back slowly.
    meter(channel, mixVolume) {
        const level = Math.max(mixVolume / FULL_MIX_VOLUME, this.levels[channel] * 0.9);
        this.levels[channel] = level;
        const meter = this.meters[channel];
        meter.firstElementChild.style.transform = `scaleX(${level.toFixed(3)})`;
        meter.setAttribute('aria-valuenow', mixVolume);
    }
}
