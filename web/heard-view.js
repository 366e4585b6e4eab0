// What is heard now, shown: the order, pattern and row, the clock and the
// seek bar, the pattern view, and the address that links to the moment.

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND } from './api-constants.js';
import { catchUp } from './audio.js';
import { patternView } from './channels.js';
import { ui } from './elements.js';
import { link } from './links.js';
import { formatTime, spokenTime } from './song-panel.js';
import { page } from './state.js';

export function showHeard() {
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

// Until the new song's first report is heard.
export function forgetHeard() {
    for (const field of [ui.order, ui.pattern, ui.row]) field.textContent = '--';
}
