// How a pattern cell reads in the view, as trackers write it:
// note and octave, sample number, effect and parameter: "C-3 01 A0F".

export const ROWS_PER_PATTERN = 64;

const NOTE_NAMES = ['C-', 'C#', 'D-', 'D#', 'E-', 'F-', 'F#', 'G-', 'G#', 'A-', 'A#', 'B-'];
const C1_PERIOD = 856; // octaves are numbered from the one this C starts
const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, '0');

// The nearest semitone to a period; 0 is no note.
export function noteName(period) {
    if (period === 0) return '---';
    const semitones = Math.round(12 * Math.log2(C1_PERIOD / period));
    const octave = 1 + Math.floor(semitones / 12);
    if (octave < 0 || octave > 9) return '???'; // far outside what trackers write
    return `${NOTE_NAMES[((semitones % 12) + 12) % 12]}${octave}`;
}

const sampleText = (sample) => (sample === 0 ? '..' : hex(sample, 2));

export function cellText(period, sample, effect, parameter) {
    const effectText = effect === 0 && parameter === 0 ? '...' : `${hex(effect, 1)}${hex(parameter, 2)}`;
    return `${noteName(period)} ${sampleText(sample)} ${effectText}`;
}

// What a channel plays now: its note (from the period in sixteenths, slides
// and vibrato included), sample and volume in hex, "C-3 01 40"; nothing
// before its first sample.
export function channelText(sample, period16, volume) {
    return sample === 0 ? '' : `${noteName(period16 / 16)} ${sampleText(sample)} ${hex(volume, 2)}`;
}
