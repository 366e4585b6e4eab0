// Save WAV: one pass (or the passes set) as qelmin-render writes it, with
// the mix heard, made by a worker and handed to the browser as a download.

import { workers } from './core-module.js';
import { ui } from './elements.js';
import { showMessage } from './messages.js';
import { passesOf } from './settings.js';
import { formatTime } from './song-panel.js';
import { changed, page } from './state.js';
import { MAX_WAV_FRAMES } from './wav.js';

export async function saveWav() {
    if (!page.song || page.saving) return;
    const frames = passesOf(page.part) ?? page.part.passFrames;
    if (frames > MAX_WAV_FRAMES) {
        showMessage(`A WAV file holds at most ${MAX_WAV_FRAMES.toLocaleString('en-US')} frames (${formatTime(MAX_WAV_FRAMES)}); `
            + `this song's passes are ${formatTime(frames)}.`);
        return;
    }
    page.saving = true;
    ui.save.textContent = 'Saving…';
    changed();
    try {
        const { blob } = await workers.ask({
            type: 'wav', bytes: page.now.bytes, part: page.now.part, frames, mask: page.mask,
            separation: Number(ui.separation.value), volume: Number(ui.volume.value),
        }, workers.count - 1);
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        const song = page.song.parts.length > 1 ? `.s${String(page.now.part).padStart(2, '0')}` : ''; // as qelmin-render --subsong all names it
        link.download = `${page.now.name.replace(/^.*\//, '').replace(/\.[^.]*$/, '') || 'song'}${song}.wav`;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    } catch (error) {
        showMessage(`The WAV file could not be made: ${error.message}`);
    }
    page.saving = false;
    ui.save.textContent = 'Save WAV';
    changed();
}
