// The audio side of the page: the qelmin core renders each audio block on
// the audio thread. The page sends it the .wasm bytes and, optionally, a
// first module in processorOptions ({module, part, play, start: frame, end,
// next: {bytes, end, part}, separation, volume: percent}, so that an offline render
// starts with the module already loaded; a separation or volume not given
// is the core's own after a load), and talks to it through the port:
//   in:  load {bytes, part, end, start}, queue {bytes, end, part}, play, pause, stop, skip,
//        seek {frame}, end {frame}, separation {percent}, volume {percent}, mute {mask}
//   out: loaded {playable, text, size, used}, advanced {at, and the same},
//        line {text}, cells {pattern, cells},
//        state {frame, at, playing, order, pattern, row, channels, mask, seek}
// `end` is the song frame at which the song is over (null: it plays on for
// ever); there the module queued takes over within the same render quantum,
// or, with none queued, play stops and goes back to the start.
// `part` is the song of the module (from 1, the first if none) that plays
// from its start, and frames count from there.
// A state message tells what the song's frame `frame` (frames played since
// load) plays; `at` is the context frame after which that frame has left the
// worklet, so the page can show it when it is heard.

import { ROWS_PER_PATTERN } from './cells.js';
import { Core } from './core.js';

const MAX_BLOCK_FRAMES = 4096; // render quanta are 128 frames; room to spare
const REPORT_EVERY_FRAMES = 1024; // state reports, about 43 a second

class QelminProcessor extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const { wasm, module, part, play, start, end, next, separation, volume } = options.processorOptions;
        this.core = new Core(new WebAssembly.Module(wasm), MAX_BLOCK_FRAMES);
        this.mix = { separation, volume }; // set again after every load
        this.loaded = false;
        this.playing = false;
        this.pendingSeek = null;
        this.queued = next ?? null;
        this.unreported = 0;
        this.lastRow = -1;
        this.port.onmessage = (event) => this.onMessage(event.data);
        if (module) {
            this.load(module, end, part);
            if (start) this.core.seek(start);
            this.playing = Boolean(play) && this.loaded;
        }
    }

    onMessage(message) {
        switch (message.type) {
        case 'load':
            this.load(message.bytes, message.end, message.part);
            this.port.postMessage({ type: 'loaded', ...this.loadFacts(message.bytes) });
            if (this.loaded && message.start) this.pendingSeek = message.start;
            break;
        case 'queue':
            this.queued = message.bytes ? message : null;
            return;
        case 'separation':
        case 'volume':
            this.mix[message.type] = message.percent;
            this.setMix();
            return;
        }
        if (!this.loaded) return;
        switch (message.type) {
        case 'load':
            break;
        case 'play':
            this.playing = true;
            break;
        case 'pause':
            this.playing = false;
            break;
        case 'stop':
            this.halt();
            break;
        case 'skip':
            this.port.postMessage({ type: 'line', text: this.core.text(this.core.call('skip')) });
            break;
        case 'seek':
            this.pendingSeek = message.frame; // made before the next block: only the latest of a drag
            break;
        case 'end':
            this.end = message.frame;
            break;
        case 'mute':
            this.core.call('set_mute_mask', message.mask);
            break;
        }
        // A seek while playing is made before the next block, so that a drag
        // makes only its latest; standing, at once, even with the context
        // suspended.
        if (this.pendingSeek === null) this.report();
        else if (!this.playing) this.seekNow();
    }

    seekNow() {
        const frame = this.pendingSeek;
        this.core.seek(frame);
        this.pendingSeek = null;
        this.report(currentFrame, frame);
    }

    load(bytes, end = null, part = 1) {
        this.loaded = this.core.load(bytes, part);
        this.end = end;
        this.setMix();
        this.playing = false;
        this.cellsSent = new Set();
    }

    setMix() {
        const { separation, volume } = this.mix;
        if (separation !== undefined) this.core.call('set_separation', separation);
        if (volume !== undefined) this.core.call('set_volume', volume);
    }

    loadFacts(bytes) {
        return { playable: this.loaded, text: this.core.text(), size: bytes.byteLength, used: this.core.used };
    }

    // Stopping puts the song back at its start, ready to play again.
    halt() {
        this.playing = false;
        this.pendingSeek = 0;
    }

    // The song is over at context frame `at`: the next one plays on from
    // there, or play stops.
    advance(at) {
        const next = this.queued;
        this.queued = null;
        if (!next) {
            this.halt();
            return;
        }
        this.load(next.bytes, next.end, next.part);
        this.playing = this.loaded;
        this.port.postMessage({ type: 'advanced', at, ...this.loadFacts(next.bytes) });
    }

    // A pattern's cells, four numbers each (period, sample, effect,
    // parameter), row by row and channel by channel. A pattern number past
    // those the file stores reads the bytes after them, as play does.
    cells(pattern) {
        const channels = this.core.call('channel_count');
        const cells = new Uint16Array(ROWS_PER_PATTERN * channels * 4);
        let i = 0;
        for (let row = 0; row < ROWS_PER_PATTERN; row++) {
            for (let channel = 0; channel < channels; channel++) {
                cells[i++] = this.core.call('cell_period', pattern, row, channel);
                cells[i++] = this.core.call('cell_sample', pattern, row, channel);
                cells[i++] = this.core.call('cell_effect', pattern, row, channel);
                cells[i++] = this.core.call('cell_parameter', pattern, row, channel);
            }
        }
        return cells;
    }

    // Tells the page what the frames rendered so far play, and the context
    // frame `at` after which they have left the worklet; `seek` is the frame
    // of a seek just made.
    report(at = currentFrame, seek = null) {
        const { core } = this;
        const pattern = core.call('heard_pattern');
        if (!this.cellsSent.has(pattern)) {
            this.cellsSent.add(pattern);
            const cells = this.cells(pattern);
            this.port.postMessage({ type: 'cells', pattern, cells }, [cells.buffer]);
        }
        const channels = [];
        for (let c = 0; c < core.call('channel_count'); c++) {
            channels.push([core.call('channel_sample', c), core.call('channel_period16', c),
                core.call('channel_volume', c), core.call('channel_mix_volume', c)]);
        }
        this.port.postMessage({
            type: 'state', frame: core.position(), at, playing: this.playing,
            order: core.call('heard_order_index'), pattern, row: core.call('heard_row'),
            channels, mask: core.call('mute_mask'), seek,
        });
    }

    process(inputs, outputs) {
        if (!this.loaded) return true;
        if (this.pendingSeek !== null) this.seekNow();
        if (!this.playing) {
            return true; // outputs are silence already
        }
        const [left, right] = outputs[0];
        let done = 0;
        while (done < left.length && this.playing) {
            let count = Math.min(MAX_BLOCK_FRAMES, left.length - done);
            if (this.end !== null) count = Math.min(count, Math.max(0, this.end - this.core.position()));
            if (count === 0) {
                this.advance(currentFrame + done);
                continue;
            }
            const samples = this.core.render(count);
            for (let i = 0; i < count; i++) {
                left[done + i] = samples[2 * i] / 32768;
                right[done + i] = samples[2 * i + 1] / 32768;
            }
            done += count;
        }
        // Every new row is reported, so the view moves with the row heard.
        const row = this.core.call('heard_row');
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
