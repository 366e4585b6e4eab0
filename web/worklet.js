// The audio side of the page: the qelmin core, compiled to WebAssembly,
// renders each audio block on the audio thread. The page sends it the .wasm
// bytes and, optionally, a first module in processorOptions (so an offline
// render starts with the module already loaded), and talks to it through the
// port: {type: 'load', bytes}, {type: 'play'}, {type: 'stop'}, {type: 'skip'}.

const IMAGE_CAPACITY = 1572864; // module bytes past this are ignored
const MAX_BLOCK_FRAMES = 4096; // render quanta are 128 frames; room to spare
const REPORT_EVERY_FRAMES = 1024; // position reports, about 43 a second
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
        const { wasm, module, play } = options.processorOptions;
        const instance = new WebAssembly.Instance(new WebAssembly.Module(wasm), {});
        this.core = instance.exports;
        if (this.core._initialize) {
            this.core._initialize();
        }
        this.at = layOut(this.core);
        this.memory = this.core.memory.buffer;
        this.fileSize = 0;
        this.loaded = false;
        this.playing = false;
        this.framesRendered = 0;
        this.peak = 0;
        this.port.onmessage = (event) => this.onMessage(event.data);
        if (module) {
            this.load(module);
            this.playing = play && this.loaded;
        }
    }

    onMessage(message) {
        switch (message.type) {
        case 'load':
            this.load(message.bytes);
            this.playing = this.loaded;
            this.port.postMessage({ type: 'loaded', playable: this.loaded, text: this.text(),
                size: message.bytes.byteLength, ...this.position() });
            break;
        case 'play':
            this.playing = this.loaded;
            this.report();
            break;
        case 'stop':
            // Stopping puts the song back at its start, ready to play again.
            this.playing = false;
            if (this.loaded) {
                this.core.qelmin_load(this.at.player, this.at.file, this.fileSize);
            }
            this.report();
            break;
        case 'skip':
            if (this.loaded) {
                const line = this.readText(this.core.qelmin_skip(this.at.player));
                this.port.postMessage({ type: 'line', text: line });
                this.report();
            }
            break;
        }
    }

    load(bytes) {
        const size = Math.min(bytes.byteLength, IMAGE_CAPACITY);
        new Uint8Array(this.memory, this.at.file, size).set(new Uint8Array(bytes, 0, size));
        this.fileSize = size;
        this.loaded = this.core.qelmin_load(this.at.player, this.at.file, size) === 1;
        this.framesRendered = 0;
    }

    readText(address) {
        const bytes = new Uint8Array(this.memory, address);
        let end = 0;
        while (end < bytes.length && bytes[end] !== 0) {
            end++;
        }
        let text = '';
        for (let i = 0; i < end; i++) {
            text += String.fromCharCode(bytes[i]); // the console's lines are ASCII
        }
        return text;
    }

    text() {
        return this.readText(this.core.qelmin_text(this.at.player));
    }

    position() {
        const player = this.at.player;
        return {
            order: this.core.qelmin_order_index(player),
            pattern: this.core.qelmin_pattern(player),
            row: this.core.qelmin_row(player),
            frames: this.framesRendered,
            playing: this.playing,
        };
    }

    report() {
        this.port.postMessage({ type: 'position', peak: this.peak, ...this.position() });
        this.peak = 0;
    }

    process(inputs, outputs) {
        const [left, right] = outputs[0];
        if (!this.playing) {
            return true; // outputs are silence already
        }
        for (let done = 0; done < left.length; done += MAX_BLOCK_FRAMES) {
            const count = Math.min(MAX_BLOCK_FRAMES, left.length - done);
            this.core.qelmin_render(this.at.player, this.at.frames, count);
            const samples = new Int16Array(this.memory, this.at.frames, count * 2);
            for (let i = 0; i < count; i++) {
                const l = samples[2 * i];
                const r = samples[2 * i + 1];
                left[done + i] = l / 32768;
                right[done + i] = r / 32768;
                this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
            }
        }
        const before = this.framesRendered;
        this.framesRendered += left.length;
        if (Math.floor(before / REPORT_EVERY_FRAMES) !== Math.floor(this.framesRendered / REPORT_EVERY_FRAMES)) {
            this.report();
        }
        return true;
    }
}

registerProcessor('qelmin', QelminProcessor);
