// The pattern view being heard and the channels muted: a head's click or
// a key mutes or solos one, and the worklet is told the mask.

import { post } from './audio.js';
import { ui } from './elements.js';
import { PatternView } from './pattern-view.js';
import { page } from './state.js';

export function setMask(channels) {
    page.mask = channels;
    patternView.showMuted(page.mask);
    post({ type: 'mute', mask: page.mask });
}
export function toggleMute(channel) {
    if (page.song && channel < page.song.channels) setMask(page.mask ^ (1 << channel));
}
// Only that channel sounds; soloing it again brings all back.
function solo(channel) {
    if (!page.song || channel >= page.song.channels) return;
    const others = ((1 << page.song.channels) - 1) & ~(1 << channel);
    setMask(page.mask === others ? 0 : others);
}

export const patternView = new PatternView(ui.patterns, { mute: toggleMute, solo });
