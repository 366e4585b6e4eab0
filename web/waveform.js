// The seek bar's picture: the lowest and highest sample of each pixel
// column over one pass of the song, computed by the core in the workers,
// each worker a share of the columns, with the part played drawn brighter.

export class Waveform {
    constructor(canvas) {
        this.canvas = canvas;
        this.columns = null; // {frames, min, max} once computed
        this.made = 0; // computations started: only the latest is drawn
        this.played = -1;
    }

    // `share(from, to)`: the promise of {min, max} of columns from ... to - 1
    // out of `columns`, from one worker; `workers` of them share the work.
    async compute(frames, workers, share) {
        const made = ++this.made;
        const started = performance.now();
        this.columns = null;
        this.draw(0);
        const scale = window.devicePixelRatio || 1;
        const columns = Math.max(1, Math.round(this.canvas.clientWidth * scale));
        if (frames === 0) return;
        const bounds = Array.from({ length: workers + 1 }, (_, k) => Math.round((k * columns) / workers));
        const parts = await Promise.all(bounds.slice(0, -1).map((from, k) => share(from, bounds[k + 1], columns)));
        if (made !== this.made) return;
        const join = (field) => Int16Array.from(parts.flatMap((part) => [...part[field]]));
        this.columns = { frames, min: join('min'), max: join('max'), ms: performance.now() - started };
        this.canvas.width = columns;
        this.canvas.height = Math.round(this.canvas.clientHeight * scale);
        this.played = -1;
        this.draw(0);
    }

    // Columns before `fraction` of the width count as played.
    draw(fraction) {
        const { canvas, columns } = this;
        const played = columns ? Math.round(fraction * columns.min.length) : 0;
        if (played === this.played) return;
        this.played = played;
        const g = canvas.getContext('2d');
        g.clearRect(0, 0, canvas.width, canvas.height);
        if (!columns) return;
        // Scaled to the song's loudest sample, so that a quiet song shows too.
        const middle = canvas.height / 2;
        const peak = columns.peak ??= Math.max(1, ...columns.max, ...columns.min.map((sample) => -sample));
        const y = (sample) => middle - (sample / peak) * (middle - 1);
        for (const [colour, from, to] of [['#5ee0c8', 0, played], ['#3b4660', played, columns.min.length]]) {
            g.fillStyle = colour;
            for (let x = from; x < to; x++) {
                const top = y(columns.max[x]);
                g.fillRect(x, top, 1, Math.max(1, y(columns.min[x]) - top));
            }
        }
    }
}
