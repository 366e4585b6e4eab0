// The keyboard's and the system's media controls' actions (lock screen,
// media keys). The keys are those of the terminal player where they mean
// the same; index.html's key help lists them.

import { setMask, toggleMute } from './channels.js';
import { ui } from './elements.js';
import { step } from './library.js';
import { page } from './state.js';
import { SEEK_STEP_SECONDS, choosePart, seekTo, send, togglePlay } from './transport.js';

// Keys 1 ... 9, 0, E and T mute channels 1 ... 12, as in the terminal player.
const CHANNEL_KEYS = '1234567890et';
const KEYS = {
    ' ': togglePlay, z: () => send('skip'), Escape: () => send('stop'), '?': () => ui.keys.showModal(),
    n: () => step(1), p: () => step(-1), '!': () => setMask(0),
    '<': () => choosePart(page.now?.part - 1), '>': () => choosePart(page.now?.part + 1),
};
// Space plays and pauses wherever focus is, a button's too, except where
// it types; the key-help overlay takes the keys while open.
const typing = (target) => target.matches?.('input[type=text], input[type=search], textarea, [contenteditable]');
document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey || ui.keys.open || typing(event.target)) return;
    const digit = event.key.length === 1 ? CHANNEL_KEYS.indexOf(event.key.toLowerCase()) : -1;
    const action = digit >= 0 ? () => toggleMute(digit) : KEYS[event.key.length === 1 ? event.key.toLowerCase() : event.key];
    if (!action || (event.key !== ' ' && event.target.matches?.('select'))) return;
    event.preventDefault();
    action(); // every key repeat acts once more, as in the player
});
// A focused button would take the Space let go as its click.
document.addEventListener('keyup', (event) => {
    if (event.key === ' ' && !typing(event.target)) event.preventDefault();
});

const MEDIA_ACTIONS = {
    play: () => !page.playing && togglePlay(), pause: () => page.playing && togglePlay(), stop: () => send('stop'),
    previoustrack: () => step(-1), nexttrack: () => step(1), seekto: ({ seekTime }) => seekTo(seekTime),
    seekbackward: () => seekTo(Number(ui.seek.value) - SEEK_STEP_SECONDS),
    seekforward: () => seekTo(Number(ui.seek.value) + SEEK_STEP_SECONDS),
};
for (const [action, handler] of Object.entries(MEDIA_ACTIONS)) {
    try {
        navigator.mediaSession?.setActionHandler(action, handler);
    } catch {
        // an action this browser does not know
    }
}
