// The 44-byte header of a WAV file of 16-bit stereo frames at 44,100 Hz, as
// qelmin-render writes it.

import { QELMIN_CHANNELS as CHANNELS, QELMIN_FRAMES_PER_SECOND as RATE } from './api-constants.js';
import { FRAME_BYTES as BYTES_PER_FRAME } from './core.js';

const HEADER_BYTES = 44;
// The file's sizes are 32-bit.
export const MAX_WAV_FRAMES = Math.floor((2 ** 32 - 1 - (HEADER_BYTES - 8)) / BYTES_PER_FRAME);

export function wavHeader(frames) {
    const header = new DataView(new ArrayBuffer(HEADER_BYTES));
    const data = frames * BYTES_PER_FRAME;
    const fields = [['RIFF'], [data + HEADER_BYTES - 8, 4], ['WAVE'], ['fmt '], [16, 4], [1, 2], [CHANNELS, 2],
        [RATE, 4], [RATE * BYTES_PER_FRAME, 4], [BYTES_PER_FRAME, 2], [(8 * BYTES_PER_FRAME) / CHANNELS, 2], ['data'], [data, 4]];
    let at = 0;
    for (const [value, size] of fields) {
        if (typeof value === 'string') {
            for (const character of value) header.setUint8(at++, character.charCodeAt(0));
        } else {
            if (size === 4) header.setUint32(at, value, true); else header.setUint16(at, value, true);
            at += size;
        }
    }
    return header.buffer;
}
