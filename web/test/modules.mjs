// Small MOD files made in memory, so the tests need no module files.

const PERIODS = { C2: 428, D2: 381, E2: 339, F2: 320, G2: 285, A2: 254, C3: 214, E3: 170, G3: 143 };
const CHANNELS = { 'M.K.': 4, '6CHN': 6, '8CHN': 8, '10CH': 10, '12CH': 12 };

// tag, title and sample names (bytes), samples [{slot, length, volume,
// repeatStart, repeatLength, data}], orders [pattern...],
// cells [{pattern, row, channel, sample, period, effect, param}]
export function buildModule({ tag = 'M.K.', title = [], names = {}, samples = [], orders, cells = [] }) {
    const channels = CHANNELS[tag];
    const patternSize = channels * 256;
    const patterns = Math.max(...orders) + 1;
    const sampleBytes = samples.reduce((sum, s) => sum + s.length, 0);
    const bytes = new Uint8Array(1084 + patterns * patternSize + sampleBytes);
    const word = (offset, value) => { bytes[offset] = value >> 8; bytes[offset + 1] = value & 0xff; };

    bytes.set(title.slice(0, 20), 0);
    for (const [slot, name] of Object.entries(names)) {
        bytes.set(name.slice(0, 22), 20 + 30 * (slot - 1));
    }
    let data = 1084 + patterns * patternSize;
    for (const s of [...samples].sort((a, b) => a.slot - b.slot)) {
        const header = 20 + 30 * (s.slot - 1);
        word(header + 22, s.length / 2);
        bytes[header + 25] = s.volume ?? 64;
        word(header + 26, (s.repeatStart ?? 0) / 2);
        word(header + 28, (s.repeatLength ?? 0) / 2);
        bytes.set(s.data.slice(0, s.length).map((x) => x & 0xff), data);
        data += s.length;
    }
    bytes[950] = orders.length;
    bytes.set(orders, 952);
    bytes.set([...tag].map((c) => c.charCodeAt(0)), 1080);
    for (const c of cells) {
        const at = 1084 + c.pattern * patternSize + (c.row * channels + c.channel) * 4;
        const sample = c.sample ?? 0;
        const period = c.period ?? 0;
        bytes.set([(sample & 0xf0) | (period >> 8), period & 0xff,
            ((sample & 0x0f) << 4) | (c.effect ?? 0), c.param ?? 0], at);
    }
    return bytes;
}

function wave(length, at) {
    return Array.from({ length }, (_, i) => Math.round(at(i / length)));
}

const SAMPLES = [
    { slot: 1, length: 64, repeatStart: 0, repeatLength: 64, data: wave(64, (t) => 100 * Math.sin(2 * Math.PI * t)) },
    { slot: 2, length: 32, volume: 40, repeatStart: 0, repeatLength: 32, data: wave(32, (t) => (t < 0.5 ? 90 : -90)) },
];

// A little four-channel tune over three patterns, orders 0 1 2 1, with
// notes on every channel so that both sides sound.
// `tag` sets the channel count; channels past the fourth play the first
// four's parts again, a row later.
export function tune(tag = 'M.K.') {
    const melody = ['C3', 'E3', 'G3', 'E3', 'A2', 'C3', 'E3', 'C3'];
    const bass = ['C2', 'C2', 'A2', 'F2', 'G2', 'G2', 'C2', 'C2'];
    const cells = [];
    for (let pattern = 0; pattern < 3; pattern++) {
        for (let step = 0; step < 16; step++) {
            const row = step * 4;
            const note = melody[(step + pattern * 3) % melody.length];
            cells.push({ pattern, row, channel: 1, sample: 1, period: PERIODS[note] });
            cells.push({ pattern, row, channel: 2, sample: 2, period: PERIODS[bass[step % 8]] * 2 });
            if (step % 2 === 0) cells.push({ pattern, row, channel: 0, sample: 2, period: PERIODS.G2 });
            if (step % 4 === 2) cells.push({ pattern, row, channel: 3, sample: 1, period: PERIODS.E3 });
        }
        for (let channel = 4; channel < CHANNELS[tag]; channel++) {
            const part = cells.filter((c) => c.pattern === pattern && c.channel === channel % 4);
            cells.push(...part.map((c) => ({ ...c, channel, row: c.row + 1, effect: 0xC, param: 8 * channel })));
        }
    }
    return buildModule({ tag, samples: SAMPLES, orders: [0, 1, 2, 1], cells });
}
