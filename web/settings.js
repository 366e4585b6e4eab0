// The settings the browser keeps (the mix, how often each song plays, the
// playlist's order and place), and what the passes setting means for play.

import { ui } from './elements.js';
import { partOf } from './song-panel.js';

export const CURRENT_KEY = 'qelmin.current';
export const SHUFFLE_KEY = 'qelmin.shuffle';
export const REPEAT_KEY = 'qelmin.repeat';
export const STORAGE_TOLD_KEY = 'qelmin.storage-told';
const SEPARATION_KEY = 'qelmin.separation';
const VOLUME_KEY = 'qelmin.volume';
const PASSES_KEY = 'qelmin.passes';

// A setting the browser keeps; where it keeps nothing (storage blocked),
// the page still works and forgets.
export function recall(key, fallback, least, most) {
    let value = fallback;
    try {
        value = Number(localStorage.getItem(key) ?? fallback);
    } catch {
        // storage blocked: the default
    }
    return Number.isFinite(value) ? Math.min(most, Math.max(least, value)) : fallback;
}
export function remember(key, value) {
    try {
        localStorage.setItem(key, value);
    } catch {
        // storage blocked: nothing to remember it in
    }
}
// A slider's setting within its range, its default that of the page.
const recallSlider = (slider, key) => recall(key, Number(slider.defaultValue), Number(slider.min), Number(slider.max));
ui.separation.value = recallSlider(ui.separation, SEPARATION_KEY);
ui.volume.value = recallSlider(ui.volume, VOLUME_KEY);
ui.passes.value = recall(PASSES_KEY, 1, 0, 2); // once, so that a list moves on (0: for ever)

// Each slider's setting shown beside it and kept; `send(percent)` hands it to the worklet.
function keepSlider(slider, shown, key, send) {
    const show = () => { shown.textContent = `${slider.value} %`; };
    slider.addEventListener('input', () => {
        show();
        remember(key, slider.value);
        send(Number(slider.value));
    });
    show();
}
export function keepMix(sendVolume, sendSeparation) {
    keepSlider(ui.volume, ui.volumeValue, VOLUME_KEY, sendVolume);
    keepSlider(ui.separation, ui.separationValue, SEPARATION_KEY, sendSeparation);
}
// `changed()` after the passes setting is kept.
export function keepPasses(changed) {
    ui.passes.addEventListener('change', () => {
        remember(PASSES_KEY, ui.passes.value);
        changed();
    });
}

// The frames of the passes set (1 or 2) of a song part, as qelmin-render
// --loops renders them; null: for ever.
export const passesOf = (part) => ({ 1: part.passFrames, 2: part.twoPassFrames })[Number(ui.passes.value)] ?? null;

// The frame at which song `part` of a file is over, as the passes setting
// says; null: never.
export const endOf = (info, part = 1) => (info.playable ? passesOf(partOf(info.song, part)) : null);
