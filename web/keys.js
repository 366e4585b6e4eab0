// The keyboard's and the system's media controls' actions (lock screen,
// media keys). The keys are those of the terminal player where they mean
// the same; the key help is made from the same table.

import { setMask, toggleMute } from './channels.js';
import { ui } from './elements.js';
import { step } from './library.js';
import { page } from './state.js';
import { SEEK_STEP_SECONDS, choosePart, seekTo, send, togglePlay } from './transport.js';

// Keys 1 ... 9, 0, E and T mute channels 1 ... 12, as in the terminal player.
const CHANNEL_KEYS = '1234567890et';
const channelKeys = Object.fromEntries([...CHANNEL_KEYS].map((key, channel) => [key, () => toggleMute(channel)]));

// A line of the key help each: the keys (event.key, lower case) and what they do.
const KEY_LINES = [
    { help: '<kbd>Space</kbd> play or pause', keys: { ' ': togglePlay } },
    { help: '<kbd>Esc</kbd> stop', keys: { Escape: () => send('stop') } },
    { help: '<kbd>Z</kbd> next section of the song', keys: { z: () => send('skip') } },
    { help: '<kbd>N</kbd> <kbd>P</kbd> next or previous song of the playlist', keys: { n: () => step(1), p: () => step(-1) } },
    {
        help: '<kbd>&gt;</kbd> <kbd>&lt;</kbd> next or previous song of the module',
        keys: { '>': () => choosePart(page.now?.part + 1), '<': () => choosePart(page.now?.part - 1) },
    },
    {
        help: '<kbd>1</kbd>…<kbd>9</kbd> <kbd>0</kbd> <kbd>E</kbd> <kbd>T</kbd> mute channel 1…12, <kbd>!</kbd> none',
        keys: { ...channelKeys, '!': () => setMask(0) },
    },
    { help: `<kbd>←</kbd> <kbd>→</kbd> on the position bar: ${SEEK_STEP_SECONDS} s`, keys: {} }, // the bar's own (transport.js)
    { help: '<kbd>?</kbd> these keys', keys: { '?': () => ui.keys.showModal() } },
];
const KEYS = Object.assign({}, ...KEY_LINES.map((line) => line.keys));
ui.keyList.innerHTML = KEY_LINES.map((line) => `<li>${line.help}</li>`).join('');
// Space plays and pauses wherever focus is, a button's too, except where
// it types; the key-help overlay takes the keys while open.
const typing = (target) => target.matches?.('input[type=text], input[type=search], textarea, [contenteditable]');
document.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey || ui.keys.open || typing(event.target)) return;
    const action = KEYS[event.key.length === 1 ? event.key.toLowerCase() : event.key];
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
