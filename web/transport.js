// Play, pause, stop, the next section, the seek bar and the module's songs:
// what the buttons, the keys and the system's media controls ask of the worklet.

import { QELMIN_FRAMES_PER_SECOND as FRAMES_PER_SECOND } from './api-constants.js';
import { open, post, resume } from './audio.js';
import { ui } from './elements.js';
import { page, seekSent } from './state.js';

export const SEEK_STEP_SECONDS = 5;

// Play and pause; the context is resumed right in the click or key handler.
export function togglePlay() {
    if (!page.song) return;
    if (page.playing) {
        post({ type: 'pause' });
    } else {
        resume();
        post({ type: 'play' });
    }
}

// 'stop' and 'skip' (to the next section).
export function send(type) {
    if (page.song) post({ type });
}

// Where the bar can go: within one pass.
export const seekTo = (seconds) => seekFrame(Math.round(Math.min(Math.max(seconds, 0), ui.seek.max) * FRAMES_PER_SECOND));

export function seekFrame(frame) {
    if (!page.song) return;
    seekSent(frame);
    ui.seek.value = frame / FRAMES_PER_SECOND; // the bar stands there until the seek is heard
    resume(); // the worklet makes the seek, and the clock moves, before play too
    post({ type: 'seek', frame });
}

// Song `part` of the module loaded, from its start.
export function choosePart(part) {
    if (!page.song || part < 1 || part > page.song.parts.length) return;
    resume(); // inside the click's or the key's handler
    open({ ...page.now, part }, true);
}

ui.play.addEventListener('click', togglePlay);
ui.stop.addEventListener('click', () => send('stop'));
ui.next.addEventListener('click', () => send('skip'));
ui.seek.addEventListener('pointerdown', () => { page.dragging = true; });
ui.seek.addEventListener('change', () => { page.dragging = false; });
ui.seek.addEventListener('input', () => seekTo(Number(ui.seek.value)));
ui.seek.addEventListener('keydown', (event) => {
    const step = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    seekTo(Number(ui.seek.value) + step * SEEK_STEP_SECONDS);
});
