// The live waveform of what leaves the worklet: left and right, drawn over each other.

// The frames each analyser holds, drawn across the canvas.
export const SCOPE_FRAMES = 2048;
const samples = new Float32Array(SCOPE_FRAMES);

export function drawScope(canvas, analysers) {
    const scale = window.devicePixelRatio || 1;
    if (canvas.width !== canvas.clientWidth * scale) {
        canvas.width = canvas.clientWidth * scale;
        canvas.height = canvas.clientHeight * scale;
    }
    const g = canvas.getContext('2d');
    const { width, height } = canvas;
    g.clearRect(0, 0, width, height);
    g.strokeStyle = '#2a3247';
    g.beginPath();
    g.moveTo(0, height / 2);
    g.lineTo(width, height / 2);
    g.stroke();
    g.lineWidth = 1.5 * scale;
    analysers.forEach((analyser, side) => {
        analyser.getFloatTimeDomainData(samples);
        g.strokeStyle = side === 0 ? 'rgba(94, 224, 200, 0.9)' : 'rgba(240, 139, 213, 0.75)';
        g.beginPath();
        for (let x = 0; x < width; x++) {
            const sample = samples[Math.floor((x / width) * samples.length)];
            const y = (height / 2) * (1 - sample); // full scale reaches the edges
            if (x === 0) g.moveTo(x, y); else g.lineTo(x, y);
        }
        g.stroke();
    });
}
