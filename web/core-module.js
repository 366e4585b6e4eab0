// The core's WebAssembly module, fetched once for the worklet, and the
// workers that read modules, draw the waveform and write WAV files with it.

import { WorkerPool } from './worker-pool.js';

export const wasmBytes = fetch(new URL('qelmin.wasm', import.meta.url))
    .then((response) => {
        if (!response.ok) throw new Error(`qelmin.wasm: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
    });

export const workers = new WorkerPool(wasmBytes.then((bytes) => WebAssembly.compile(bytes)),
    Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1)));
