// The core off the audio thread: what the playlist shows of a module without
// playing it, the waveform of the seek bar, and the WAV file saved. The page
// first sends {type: 'core', wasm: a compiled WebAssembly.Module}, then
// tasks {id, type, bytes, ...}, each answered with {id, ...its result} or
// {id, error}:
//   info → {playable, text, verdict, song}: verdict as core.js's verdict()
//   envelope {part, frames, columns, from, to} → {min, max}: of columns from ... to - 1
//     of `columns` over the first `frames` frames of song `part` (from 1)
//   wav {part, frames, separation, volume, mask} → {blob}

import { QELMIN_FRAMES_PER_SECOND } from './api-constants.js';
import { Core } from './core.js';
import { wavHeader } from './wav.js';

const BLOCK_FRAMES = QELMIN_FRAMES_PER_SECOND; // a second: the parts the WAV file is built from
let core;

// A column's first frame: columns share the frames out as evenly as whole frames go.
const columnStart = (column, columns, frames) => Math.floor((column * frames) / columns);

const tasks = {
    info(task) {
        const playable = core.load(task.bytes);
        return { playable, text: core.text(), verdict: core.verdict(), song: playable ? core.song() : null };
    },

    // The lowest and highest sample, of either side, in each column.
    envelope({ bytes, part, frames, columns, from, to }) {
        core.load(bytes, part);
        const min = new Int16Array(to - from);
        const max = new Int16Array(to - from);
        let at = columnStart(from, columns, frames);
        core.seek(at);
        for (let column = from; column < to; column++) {
            let low = 32767;
            let high = -32768;
            const end = columnStart(column + 1, columns, frames);
            while (at < end) {
                const count = Math.min(BLOCK_FRAMES, end - at);
                const samples = core.render(count);
                for (let i = 0; i < samples.length; i++) {
                    const sample = samples[i];
                    if (sample < low) low = sample;
                    if (sample > high) high = sample;
                }
                at += count;
            }
            min[column - from] = low;
            max[column - from] = high;
        }
        return { min, max };
    },

    // Built from parts as it renders, so a long song is not held twice.
    wav({ bytes, part, frames, separation, volume, mask }) {
        core.load(bytes, part);
        core.call('set_separation', separation);
        core.call('set_volume', volume);
        core.call('set_mute_mask', mask);
        const parts = [wavHeader(frames)];
        for (let done = 0; done < frames; done += BLOCK_FRAMES) {
            parts.push(core.render(Math.min(BLOCK_FRAMES, frames - done)).slice());
        }
        return { blob: new Blob(parts, { type: 'audio/wav' }) };
    },
};

self.onmessage = ({ data }) => {
    if (data.type === 'core') {
        core = new Core(data.wasm, BLOCK_FRAMES);
        return;
    }
    let result;
    try {
        result = tasks[data.type](data);
    } catch (error) {
        result = { error: error.message };
    }
    self.postMessage({ id: data.id, ...result }, [result.min?.buffer, result.max?.buffer].filter(Boolean));
};
