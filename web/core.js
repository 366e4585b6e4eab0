// The qelmin core, compiled to WebAssembly, as the worklet and the workers
// call it: one player, the module file's bytes and a block of frames, laid
// out in the core's memory above everything the module itself uses.

import { CALLS } from './api-calls.js';
import { QELMIN_CHANNELS, QELMIN_IMAGE_CAPACITY, QELMIN_PLAYABLE } from './api-constants.js';

const WASM_PAGE = 65536;
export const FRAME_BYTES = QELMIN_CHANNELS * Int16Array.BYTES_PER_ELEMENT; // interleaved 16-bit samples

export class Core {
    // `wasm`: a compiled WebAssembly.Module; `blockFrames`: the most frames
    // one render call makes.
    constructor(wasm, blockFrames) {
        const core = new WebAssembly.Instance(wasm, {}).exports;
        core._initialize?.();
        const fn = Object.fromEntries(CALLS.map((name, index) => [name, core[index]])); // the C API's, by name
        const align = (offset, to) => Math.ceil(offset / to) * to;
        this.player = align(core.memory.buffer.byteLength, fn.player_alignment());
        this.file = align(this.player + fn.player_size(), 16);
        this.frames = align(this.file + QELMIN_IMAGE_CAPACITY, 16);
        const end = this.frames + blockFrames * FRAME_BYTES;
        core.memory.grow(Math.ceil((end - core.memory.buffer.byteLength) / WASM_PAGE));
        this.fn = fn;
        this.memory = core.memory.buffer; // the core allocates nothing, so this stays
    }

    // Calls the C API function qelmin_`name` on the player.
    call(name, ...args) {
        return this.fn[name](this.player, ...args);
    }

    // True when the song plays, from the start of song `part` (1 ...) of
    // those the module holds; `used` tells how many of the bytes were taken.
    load(bytes, part = 1) {
        this.used = Math.min(bytes.byteLength, QELMIN_IMAGE_CAPACITY); // the bytes past it are ignored
        new Uint8Array(this.memory, this.file, this.used).set(new Uint8Array(bytes, 0, this.used));
        const playable = this.call('load', this.file, this.used) === QELMIN_PLAYABLE;
        if (playable && part > 1) this.call('start_song_part', part);
        return playable;
    }

    // The next `count` frames (up to blockFrames), interleaved, as a view
    // that the next call overwrites.
    render(count) {
        this.call('render', this.frames, count);
        return new Int16Array(this.memory, this.frames, count * QELMIN_CHANNELS);
    }

    // Whether the bytes loaded are plainly no MOD module, by the rule the
    // terminal player's list uses: a QELMIN_ verdict, with the other
    // format's name where it is one.
    verdict() {
        const size = BigInt(this.used);
        return { code: this.call('file_verdict', size), format: this.text(this.call('file_format', size)) };
    }

    seek(frame) {
        this.call('seek', BigInt(frame));
    }

    position() {
        return Number(this.call('position'));
    }

    bytesAt(address) {
        const bytes = new Uint8Array(this.memory, address);
        return bytes.slice(0, bytes.indexOf(0));
    }

    // The console's lines are ASCII.
    text(address = this.call('text')) {
        return String.fromCharCode(...this.bytesAt(address));
    }

    // What the song panel and the playlist show; the texts as UTF-8 bytes,
    // which the page decodes (a worklet has no TextDecoder). Each of the
    // songs the module holds is started to measure its two passes, so play
    // is left at the last one's start.
    song() {
        const slots = [];
        for (let number = 1; number <= this.call('sample_count'); number++) {
            slots.push({
                number,
                name: this.bytesAt(this.call('sample_name', number)),
                length: this.call('sample_length', number),
                loopStart: this.call('sample_loop_start', number),
                loopLength: this.call('sample_loop_length', number),
                volume: this.call('sample_volume', number),
            });
        }
        const parts = [];
        for (let number = 1; number <= this.call('song_part_count'); number++) {
            this.call('start_song_part', number);
            parts.push({
                number,
                startOrder: this.call('song_part_start_order', number),
                passFrames: Number(this.call('pass_frames')),
                twoPassFrames: Number(this.call('passes_frames', 2)),
            });
        }
        return {
            title: this.bytesAt(this.call('title')),
            tag: this.bytesAt(this.call('format_tag')),
            channels: this.call('channel_count'),
            parts,
            slots,
        };
    }
}
