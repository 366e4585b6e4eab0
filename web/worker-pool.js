// The workers (worker.js), each with the core compiled once, and the tasks
// the page hands them, each answered through a promise.

export class WorkerPool {
    // `wasm`: the promise of the compiled core; `count`: how many workers.
    constructor(wasm, count) {
        this.count = count;
        this.answers = new Map(); // by task number: the promise's resolve and reject
        this.asked = 0;
        this.workers = wasm.then((module) => Array.from({ length: count }, () => {
            const worker = new Worker(new URL('worker.js', import.meta.url), { type: 'module' });
            worker.onmessage = ({ data }) => {
                const { resolve, reject } = this.answers.get(data.id);
                this.answers.delete(data.id);
                if (data.error) reject(new Error(data.error)); else resolve(data);
            };
            worker.postMessage({ type: 'core', wasm: module });
            return worker;
        }));
    }

    // A task as worker.js takes it, for worker number `worker` (modulo the count).
    async ask(task, worker = 0) {
        const all = await this.workers;
        const id = ++this.asked;
        return new Promise((resolve, reject) => {
            this.answers.set(id, { resolve, reject });
            all[worker % all.length].postMessage({ id, ...task });
        });
    }
}
