// The buttons' state: what can be done now, and whether play or pause is;
// shown again whenever the state changes.

import { ui } from './elements.js';
import { playlist } from './library.js';
import { page, whenChanged } from './state.js';

function showControls() {
    const playing = page.playing;
    for (const control of [ui.play, ui.stop, ui.next, ui.seek]) control.disabled = !page.song;
    ui.save.disabled = !page.song || page.saving;
    ui.play.classList.toggle('playing', playing);
    ui.playLabel.textContent = playing ? 'Pause' : 'Play';
    ui.previousSong.disabled = playlist.neighbour(-1) < 0;
    ui.nextSong.disabled = playlist.neighbour(1) < 0;
    ui.clear.disabled = playlist.entries.length === 0;
    ui.total.textContent = playlist.total();
    ui.shuffle.setAttribute('aria-pressed', String(Boolean(playlist.shuffled)));
    ui.repeat.setAttribute('aria-pressed', String(playlist.repeat));
    if (navigator.mediaSession) navigator.mediaSession.playbackState = page.song ? (playing ? 'playing' : 'paused') : 'none';
}
whenChanged(showControls);
