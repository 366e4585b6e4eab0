// The audio side of the page: the qelmin core, compiled to WebAssembly,
// renders each audio block on the audio thread. The page sends it the .wasm
// bytes and, optionally, a first module in processorOptions ({module, play,
// start: frame, separation: percent}, so that an offline render starts with
// the module already loaded), and talks to it through the port:
//   in:  load {bytes}, play, pause, stop, skip, seek {frame}, separation {percent}
//   out: loaded {playable, text, size, used, song}, line {text}, cells {pattern, cells},
//        state {frame, at, playing, order, pattern, row, channels, seek}
// A state message tells what the song's frame `frame` (frames played since
// load) plays; `at` is the context frame after which that frame has left the
// worklet, so the page can show it when it is heard.

import { ROWS_PER_PATTERN } from './cells.js';

const IMAGE_CAPACITY = 1572864; // module bytes past this are ignored
const MAX_BLOCK_FRAMES = 4096; // render quanta are 128 frames; room to spare
const REPORT_EVERY_FRAMES = 1024; // state reports, about 43 a second
const WASM_PAGE = 65536;

// The core's memory, laid out above everything the module itself uses:
// the player's state, the module file's bytes, and one block of frames.
function layOut(exports) {
    const align = (offset, to) => Math.ceil(offset / to) * to;
    const player = align(exports.memory.buffer.byteLength, exports.qelmin_player_alignment());
    const file = align(player + exports.qelmin_player_size(), 16);
    const frames = align(file + IMAGE_CAPACITY, 16);
    const end = frames + MAX_BLOCK_FRAMES * 4;
    exports.memory.grow(Math.ceil((end - exports.memory.buffer.byteLength) / WASM_PAGE));
    return { player, file, frames };
}

class QelminProcessor extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const { wasm, module, play, start, separation } = options.processorOptions;
        const instance = new WebAssembly.Instance(new WebAssembly.Module(wasm), {});
        this.core = instance.exports;
        if (this.core._initialize) {
            this.core._initialize();
        }
        this.at = layOut(this.core);
        this.memory = this.core.memory.buffer;
        this.separation = separation ?? 100;
        this.fileSize = 0;
        this.loaded = false;
        this.playing = false;
        this.pendingSeek = null;
        this.unreported = 0;
        this.lastRow = -1;
        this.port.onmessage = (event) => this.onMessage(event.data);
        if (module) {
            this.load(module);
            if (start) this.seek(start);
            this.playing = Boolean(play) && this.loaded;
        }
    }

    onMessage(message) {
        if (message.type === 'load') {
            this.load(message.bytes);
            this.port.postMessage({ type: 'loaded', playable: this.loaded, text: this.text(),
                size: message.bytes.byteLength, used: this.fileSize, song: this.loaded ? this.song() : null });
            if (this.loaded) this.report();
            return;
        }
        if (!this.loaded) return;
        switch (message.type) {
        case 'play':
            this.playing = true;
            break;
        case 'pause':
            this.playing = false;
            break;
        case 'stop':
            // Stopping puts the song back at its start, ready to play again.
            this.playing = false;
            this.pendingSeek = 0;
            break;
        case 'skip':
            this.port.postMessage({ type: 'line', text: this.readText(this.core.qelmin_skip(this.at.player)) });
            break;
        case 'seek':
            this.pendingSeek = message.frame; // made before the next block: only the latest of a drag
            break;
        case 'separation':
            this.separation = message.percent;
            this.core.qelmin_set_separation(this.at.player, this.separation);
            break;
        }
        if (this.pendingSeek === null) this.report();
    }

    load(bytes) {
        const size = Math.min(bytes.byteLength, IMAGE_CAPACITY);
        new Uint8Array(this.memory, this.at.file, size).set(new Uint8Array(bytes, 0, size));
        this.fileSize = size;
        this.loaded = this.core.qelmin_load(this.at.player, this.at.file, size) === 1;
        this.core.qelmin_set_separation(this.at.player, this.separation);
        this.playing = false;
        this.cellsSent = new Set();
    }

    seek(frame) {
        this.core.qelmin_seek(this.at.player, BigInt(frame));
    }

    bytesAt(address) {
        const bytes = new Uint8Array(this.memory, address);
        return bytes.slice(0, bytes.indexOf(0));
    }

    // The console's lines are ASCII.
    readText(address) {
        return String.fromCharCode(...this.bytesAt(address));
    }

    text() {
        return this.readText(this.core.qelmin_text(this.at.player));
    }

    // What the song panel shows; the texts as UTF-8 bytes, which the page
    // decodes (a worklet has no TextDecoder).
    song() {
        const { core } = this;
        const player = this.at.player;
        const slots = [];
        for (let number = 1; number <= core.qelmin_sample_count(player); number++) {
            slots.push({
                number,
                name: this.bytesAt(core.qelmin_sample_name(player, number)),
                length: core.qelmin_sample_length(player, number),
                loopStart: core.qelmin_sample_loop_start(player, number),
                loopLength: core.qelmin_sample_loop_length(player, number),
                volume: core.qelmin_sample_volume(player, number),
            });
        }
        return {
            title: this.bytesAt(core.qelmin_title(player)),
            tag: this.bytesAt(core.qelmin_format_tag(player)),
            channels: core.qelmin_channel_count(player),
            passFrames: Number(core.qelmin_pass_frames(player)),
            slots,
        };
    }

    // A pattern's cells, four numbers each (period, sample, effect,
    // parameter), row by row and channel by channel.
    cells(pattern) {
        const { core } = this;
        const player = this.at.player;
        const channels = core.qelmin_channel_count(player);
        const cells = new Uint16Array(ROWS_PER_PATTERN * channels * 4);
        let i = 0;
        for (let row = 0; row < ROWS_PER_PATTERN; row++) {
            for (let channel = 0; channel < channels; channel++) {
                cells[i++] = core.qelmin_cell_period(player, pattern, row, channel);
                cells[i++] = core.qelmin_cell_sample(player, pattern, row, channel);
                cells[i++] = core.qelmin_cell_effect(player, pattern, row, channel);
                cells[i++] = core.qelmin_cell_parameter(player, pattern, row, channel);
            }
        }
        return cells;
    }

    // Tells the page what the frames rendered so far play, and the context
    // frame `at` after which they have left the worklet; `seek` is the frame
    // of a seek just made.
    report(at = currentFrame, seek = null) {
        const { core } = this;
        const player = this.at.player;
        const pattern = core.qelmin_heard_pattern(player);
        if (!this.cellsSent.has(pattern)) {
            this.cellsSent.add(pattern);
            const cells = this.cells(pattern);
            this.port.postMessage({ type: 'cells', pattern, cells }, [cells.buffer]);
        }
        const channels = [];
        for (let c = 0; c < core.qelmin_channel_count(player); c++) {
            channels.push([core.qelmin_channel_sample(player, c), core.qelmin_channel_period16(player, c),
                core.qelmin_channel_volume(player, c), core.qelmin_channel_mix_volume(player, c)]);
        }
        this.port.postMessage({
            type: 'state', frame: Number(core.qelmin_position(player)), at, playing: this.playing,
            order: core.qelmin_heard_order_index(player), pattern, row: core.qelmin_heard_row(player),
            channels, seek,
        });
    }

    process(inputs, outputs) {
        if (!this.loaded) return true;
        if (this.pendingSeek !== null) {
            const frame = this.pendingSeek;
            this.seek(frame);
            this.pendingSeek = null;
            this.report(currentFrame, frame);
        }
        if (!this.playing) {
            return true; // outputs are silence already
        }
        const [left, right] = outputs[0];
        for (let done = 0; done < left.length; done += MAX_BLOCK_FRAMES) {
            const count = Math.min(MAX_BLOCK_FRAMES, left.length - done);
            this.core.qelmin_render(this.at.player, this.at.frames, count);
            const samples = new Int16Array(this.memory, this.at.frames, count * 2);
            for (let i = 0; i < count; i++) {
                left[done + i] = samples[2 * i] / 32768;
                right[done + i] = samples[2 * i + 1] / 32768;
            }
        }
        // Every new row is reported, so the view moves with the row heard.
        const row = this.core.qelmin_heard_row(this.at.player);
        this.unreported += left.length;
        if (row !== this.lastRow || this.unreported >= REPORT_EVERY_FRAMES) {
            this.lastRow = row;
            this.unreported = 0;
            this.report(currentFrame + left.length);
        }
        return true;
    }
}

registerProcessor('qelmin', QelminProcessor);
