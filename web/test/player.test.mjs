// The browser player in headless Chromium, served on 127.0.0.1, under the
// autoplay policy of a phone or a careful browser: no sound before the user
// has touched the page.
//
// QELMIN_WEB_DIR: the built page (make web).
// QELMIN_RENDER: qelmin-render, the reference for the page's samples and texts.
// WRITE_TEST_MODULES: write-test-modules, which writes the modules played.
// QELMIN_ARTIFACTS: where the screenshots go.

import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, extname, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const webDir = resolve(process.env.QELMIN_WEB_DIR ?? '../../build-web/page');
const render = resolve(process.env.QELMIN_RENDER ?? '../../build/tools/qelmin-render');
const writeTestModules = resolve(process.env.WRITE_TEST_MODULES ?? '../../build/testing/write-test-modules');
const demoPath = resolve('../../examples/demo.mod');
const artifacts = resolve(process.env.QELMIN_ARTIFACTS ?? '../../build-web/test-artifacts');
const scratch = mkdtempSync(join(tmpdir(), 'qelmin-web-'));

const RATE = 44100;
const DESKTOP = { width: 1100, height: 1300 };
const PHONE = { width: 390, height: 844 };
// A slow disk's commit of one change to the playlist's store: far longer
// than a reload takes to leave the page.
const SLOW_COMMIT_MS = 500;
const TYPES = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

// A plain static file server, as the page is meant to be served, that
// counts the bytes of every file it serves and how many times it sent it
// whole (not answering "not modified" to a browser that has it);
// /modules/ serves `modules`.
function serve(dir, modules, served, downloads = new Map()) {
    const server = createServer((request, response) => {
        const path = new URL(request.url, 'http://localhost').pathname;
        const file = path.startsWith('/modules/')
            ? join(modules, path.slice('/modules/'.length))
            : join(dir, path.endsWith('/') ? `${path}index.html` : path);
        try {
            const body = readFileSync(file);
            const { mtimeMs } = statSync(file);
            const tag = `"${body.length}-${mtimeMs}"`;
            if (request.headers['if-none-match'] === tag) {
                response.writeHead(304, { ETag: tag }).end();
                return;
            }
            served.set(path, body.length);
            downloads.set(path, (downloads.get(path) ?? 0) + 1);
            response.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', ETag: tag });
            response.end(body);
        } catch {
            served.set(path, 0);
            response.writeHead(404).end();
        }
    });
    return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready(server)));
}

// The suite's hooks (page-hooks.js) join every page it opens, as an inline
// module script run once the page's own has run, before the page's load
// event: nothing to fetch, so they work where the network is cut too.
const hooks = readFileSync(new URL('page-hooks.js', import.meta.url), 'utf8');
function addHooks(source) {
    if (location.protocol !== 'http:') {
        return; // a blank page before a navigation: nothing of the page's to import
    }
    document.addEventListener('DOMContentLoaded', () => {
        document.head.append(Object.assign(document.createElement('script'), { type: 'module', textContent: source }));
    });
}

async function launch() {
    const profile = join(scratch, 'profile');
    const browser = await chromium.launchPersistentContext(profile, {
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        viewport: DESKTOP,
        chromiumSandbox: process.getuid() !== 0, // the sandbox cannot run as root
        env: { ...process.env, XDG_CACHE_HOME: join(profile, 'cache'), XDG_CONFIG_HOME: join(profile, 'config') },
        args: [
            '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--autoplay-policy=document-user-activation-required',
            '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
        ],
    });
    await browser.addInitScript(addHooks, hooks);
    return browser;
}

// The modules made by the native build's module builder (write-test-modules).
const modules = join(scratch, 'modules');
execFileSync(writeTestModules, [modules]);
const testModule = (name) => join(modules, name);

function writeFile(name, bytes) {
    const path = join(scratch, name);
    writeFileSync(path, bytes);
    return path;
}

// `frames` frames of the module as qelmin-render makes them.
function referenceSamples(modulePath, frames, options = []) {
    const raw = join(scratch, 'reference.raw');
    execFileSync(render, [modulePath, '-o', raw, '--raw', '--quiet', '--frames', String(frames), ...options]);
    const bytes = readFileSync(raw);
    return new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
}

const songInfo = (modulePath) => JSON.parse(execFileSync(render, ['--info', '--json', modulePath]).toString());

// Sample arrays one after the other.
const joined = (...parts) => {
    const all = new Int16Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((at, part) => { all.set(part, at); return at + part.length; }, 0);
    return all;
};

// The length of a pass as the page writes it: 1:23.4, tenths cut.
const passTime = (frames) => {
    const tenths = Math.floor((frames / RATE) * 10);
    const seconds = Math.floor(tenths / 10);
    return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}.${tenths % 10}`;
};

function assertSameSamples(actual, expected, what) {
    assert.equal(actual.length, expected.length, what);
    const first = actual.findIndex((sample, i) => sample !== expected[i]);
    assert.equal(first, -1, `${what}: sample ${first} differs: page ${actual[first]}, core ${expected[first]}`);
}

const stats = (page) => page.evaluate(() => window.qelminPage.stats());
const position = (page) => page.evaluate(() => ['order', 'pattern', 'row']
    .map((id) => Number(document.getElementById(id).textContent)));
const waitForFrames = (page, frames) => page.waitForFunction(
    (least) => window.qelminPage.stats().frames >= least, frames);
// Paused, once every frame rendered has been heard and the page shows it.
const waitUntilHeard = (page) => page.waitForFunction(() => {
    const s = window.qelminPage.stats();
    return !s.playing && s.unheard === 0 && s.heardFrame === s.frames;
});
// Options as the page's renderOffline takes them; `next: {path, end}` is
// the module queued after the first.
const renderOffline = (page, path, frames, { next, ...options } = {}) => page.evaluate(
    async ([bytes, count, settings, following]) => {
        const buffer = (content) => new Uint8Array(content).buffer;
        if (following) settings.next = { bytes: buffer(following.bytes), end: following.end };
        return Array.from(await window.qelminPage.renderOffline(buffer(bytes), count, settings));
    },
    [[...readFileSync(path)], frames, options, next && { bytes: [...readFileSync(next.path)], end: next.end }])
    .then((samples) => new Int16Array(samples));

async function loadModule(page, path) {
    const { loads } = await stats(page);
    await page.setInputFiles('#file', path);
    await page.waitForFunction((before) => window.qelminPage.stats().loads > before, loads);
}

// The texts the song panel shows, as the page has them.
const songPanel = (page) => page.evaluate(() => ({
    title: document.getElementById('title').textContent,
    names: [...document.querySelectorAll('#samples tr')].map((row) => row.cells[1].textContent),
}));

function assertPanelMatches(panel, info, what) {
    assert.equal(panel.title, info.title || '(untitled)', `${what}: title`);
    assert.deepEqual(panel.names, info.samples.map((sample) => sample.name), `${what}: sample names`);
}

// Trackers' names of the periods the test tunes use.
const NOTES = {
    856: 'C-1', 762: 'D-1', 678: 'E-1', 640: 'F-1', 570: 'G-1', 508: 'A-1',
    428: 'C-2', 381: 'D-2', 339: 'E-2', 320: 'F-2', 285: 'G-2', 254: 'A-2', 214: 'C-3', 170: 'E-3', 143: 'G-3',
};

const hex = (n, digits) => n.toString(16).toUpperCase().padStart(digits, '0');

// A cell of a module, from its four bytes; the patterns start at byte
// 1084 in a tagged module, 600 in an untagged one.
function cellOf(bytes, channels, pattern, row, channel, patterns = 1084) {
    const at = patterns + (pattern * 64 + row) * channels * 4 + channel * 4;
    const [b0, b1, b2, b3] = bytes.subarray(at, at + 4);
    return { period: ((b0 & 0x0f) << 8) | b1, sample: (b0 & 0xf0) | (b2 >> 4), effect: b2 & 0x0f, param: b3 };
}

// Row `row` of pattern `pattern`, written as the view writes it: note,
// sample, effect with parameter.
function rowText(bytes, channels, pattern, row, patterns = 1084) {
    return Array.from({ length: channels }, (_, channel) => {
        const { period, sample, effect, param } = cellOf(bytes, channels, pattern, row, channel, patterns);
        return `${period ? NOTES[period] : '---'} ${sample ? hex(sample, 2) : '..'} `
            + `${effect || param ? hex(effect, 1) + hex(param, 2) : '...'}`;
    });
}

// What each channel plays after the rows up to row tick `tick` of a tune
// (notes with a sample each, set-volume effects, no slides): note, sample
// and volume in hex, or nothing before its first note.
function playingNow(bytes, channels, orders, tick) {
    const volumeOf = (sample) => bytes[20 + 30 * (sample - 1) + 25];
    const now = Array(channels).fill('');
    for (let k = 0; k <= tick; k++) {
        const pattern = orders[Math.floor(k / 64) % orders.length];
        for (let channel = 0; channel < channels; channel++) {
            const { period, sample, effect, param } = cellOf(bytes, channels, pattern, k % 64, channel);
            if (sample) {
                const volume = effect === 0xC ? Math.min(param, 64) : volumeOf(sample); // 64 at the most
                now[channel] = `${NOTES[period]} ${hex(sample, 2)} ${hex(volume, 2)}`;
            }
        }
    }
    return now;
}

// The line the console shows for a pattern number: eight hex digits.
const hexLine = (value) => `${value.toString(16).toUpperCase().padStart(8, '0')} \n`;

// The tunes play at speed 6 and tempo 125: the row tick k runs on frame
// 881 + 5292 k (from 0), and lasts until the next.
function rowHeard(frames, orders) {
    const tick = Math.max(0, Math.floor((frames - 1 - 881) / 5292));
    const order = Math.floor(tick / 64) % orders.length;
    return { tick, order, row: tick % 64, pattern: orders[order] };
}

describe('browser player', () => {
    const served = new Map();
    let server;
    let browser;
    let page;
    const tunePath = testModule('little-tune.mod');
    const widePath = testModule('wide-tune.mod'); // 12 channels
    const oddPath = testModule('odd-names.mod');

    before(async () => {
        mkdirSync(artifacts, { recursive: true });
        server = await serve(webDir, modules, served);
        browser = await launch();
        page = browser.pages()[0] ?? await browser.newPage();
        page.on('pageerror', (error) => console.error('page error:', error.message));
    });

    const home = () => `http://127.0.0.1:${server.address().port}/`;
    // Until the playlist holds `count` rows, each read by the core.
    const playlistRead = (count) => page.waitForFunction((rows) => document.querySelectorAll('#playlist li').length === rows
        && !document.querySelector('#playlist').textContent.includes('reading'), count);
    // The list is kept in the background; a reload finds what was kept by then.
    const reloadKept = async () => {
        await page.evaluate(() => window.qelminPage.kept());
        await page.reload();
    };
    const playlistRows = () => page.$$eval('#playlist li', (rows) => rows.map((row) => ({
        title: row.querySelector('.entry-title').textContent, facts: row.querySelector('.entry-facts').textContent,
        bad: row.classList.contains('bad'), current: row.getAttribute('aria-current') === 'true',
    })));

    // Every test starts from a freshly loaded page with an empty playlist,
    // whatever the one before left.
    beforeEach(async () => {
        await page.setViewportSize(DESKTOP);
        await page.goto(home());
        await page.waitForFunction(() => window.qelminPage.stats().loaded); // the demo, or an entry kept
        if ((await playlistRows()).length > 0) {
            await page.click('#clear');
            await page.evaluate(() => window.qelminPage.kept());
            await page.goto(home());
            await page.waitForFunction(() => window.qelminPage.stats().loaded);
        }
    });

    // The demo chosen with the file input plays at once; wait until it is heard.
    const playDemo = async () => {
        await page.setInputFiles('#file', demoPath);
        await page.waitForFunction(() => {
            const s = window.qelminPage.stats();
            return s.playing && s.heardFrame > 0;
        });
    };

    // Files dropped on the page all at once.
    const dropFiles = async (paths) => {
        const drop = await page.evaluateHandle((contents) => {
            const transfer = new DataTransfer();
            for (const [name, bytes] of contents) transfer.items.add(new File([new Uint8Array(bytes)], name));
            return transfer;
        }, paths.map((path) => [basename(path), [...readFileSync(path)]]));
        await page.dispatchEvent('body', 'drop', { dataTransfer: drop });
        await playlistRead(paths.length);
    };

    after(async () => {
        await browser?.close();
        server?.close();
        rmSync(scratch, { recursive: true, force: true });
    });

    it('opens with the demo, shows what qelmin-render --info tells of it, and plays from one click', async () => {
        assertPanelMatches(await songPanel(page), songInfo(demoPath), 'demo');
        assert.equal(await page.textContent('#console'), 'channels: 00000008 \nsamples: 0000001F \n');
        // No sound before the user asks for it, then one click is enough.
        assert.equal((await stats(page)).state, 'suspended');
        assert.equal(await page.textContent('#play-label'), 'Play');
        await page.click('#play');
        await waitForFrames(page, RATE / 4);
        const { state, playing } = await stats(page);
        assert.equal(state, 'running');
        assert.ok(playing);
        await page.waitForFunction(() => window.qelminPage.outputPeak().then((peak) => peak > 0.02));
        assert.equal(await page.textContent('#play-label'), 'Pause');
        await waitForFrames(page, 3 * RATE);
        await page.screenshot({ path: join(artifacts, 'desktop-playing.png') });
    });

    it('loads less than 100 KB besides the demo, the core less than 16 KB of it', async () => {
        await page.waitForFunction(() => navigator.serviceWorker.controller); // everything kept for offline
        const wasm = statSync(join(webDir, 'qelmin.wasm')).size;
        assert.ok(wasm < 16 * 1024, `qelmin.wasm is ${wasm} bytes`);
        assert.equal(served.get('/qelmin.wasm'), wasm);
        const total = [...served].filter(([path]) => path !== '/demo.mod').reduce((sum, [, size]) => sum + size, 0);
        assert.ok(total < 100 * 1024, `the page loads ${total} bytes: ${[...served.keys()].join(' ')}`);
        // Every file of the build counted, the page itself as /.
        const built = readdirSync(webDir).filter((name) => statSync(join(webDir, name)).isFile());
        assert.deepEqual(built.filter((name) => !served.has(name === 'index.html' ? '/' : `/${name}`)), []);
        console.log(`the page loads ${total} bytes besides the demo, qelmin.wasm ${wasm} of them`);
    });

    it('pauses and plays on with Space, keeping the position', async () => {
        await playDemo();
        await waitForFrames(page, RATE / 4);
        await page.keyboard.press(' ');
        await waitUntilHeard(page);
        const paused = await stats(page);
        const clock = await page.textContent('#clock');
        await page.waitForTimeout(300);
        assert.equal((await stats(page)).frames, paused.frames);
        assert.equal(await page.textContent('#clock'), clock);
        assert.equal(await page.textContent('#play-label'), 'Play');
        await page.keyboard.press(' ');
        await waitForFrames(page, paused.frames + RATE / 4);
    });

    it('moves to the next order entry with the button and the Z key', async () => {
        await playDemo();
        const demo = readFileSync(demoPath);
        const patternOf = (order) => demo[952 + order];
        const [order] = await position(page);
        await page.click('#next');
        await page.waitForFunction((from) => Number(document.getElementById('order').textContent) === from + 1, order);
        assert.deepEqual((await position(page)).slice(0, 2), [order + 1, patternOf(order + 1)]);
        const line = hexLine(patternOf(order + 1));
        assert.equal((await page.textContent('#console')).slice(-line.length), line);

        await page.keyboard.press('z');
        await page.waitForFunction((from) => Number(document.getElementById('order').textContent) === from + 2, order);
    });

    it('halts on Stop and on Escape, back at the start of the song and the clock at 0:00', async () => {
        await playDemo();
        for (const stop of [() => page.click('#stop'), () => page.keyboard.press('Escape')]) {
            if (!(await stats(page)).playing) {
                await page.click('#play');
            }
            const { frames } = await stats(page);
            await waitForFrames(page, frames + 4096);
            await stop();
            await waitUntilHeard(page);
            const halted = await stats(page);
            assert.equal(halted.frames, 0);
            assert.deepEqual(await position(page), [0, 0, 0]);
            assert.equal(await page.textContent('#clock'), '0:00.0');
            assert.equal(await page.inputValue('#seek'), '0');
            // The audio clock goes on for a quarter of a second, the song does not.
            await page.waitForFunction((since) => window.qelminPage.stats().time >= since + 0.25, halted.time);
            assert.equal((await stats(page)).frames, 0);
        }
    });

    it('seeks exactly with the bar: arrows step 5 s', async () => {
        await page.focus('#seek');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.press('ArrowRight');
        await page.waitForFunction(() => window.qelminPage.stats().frames === 10 * 44100);
        await page.keyboard.press('ArrowLeft');
        await page.waitForFunction(() => window.qelminPage.stats().frames === 5 * 44100);
        await waitUntilHeard(page);
        assert.equal(await page.textContent('#clock'), '0:05.0');
        const pass = (await page.textContent('#pass')).slice(0, -2); // read out in whole seconds
        assert.equal(await page.getAttribute('#seek', 'aria-valuetext'), `0:05 of ${pass}`);
    });

    it('reaches every control by Tab, with a name and a visible focus ring', async () => {
        await loadModule(page, tunePath);
        await page.click('#stop');
        const controls = [['play', 'button', 'Play'], ['stop', 'button', 'Stop'], ['next', 'button', 'Next section'],
            ['save', 'button', 'Save WAV'], ['seek', 'slider', 'Position in the song'],
            ['volume', 'slider', /^Volume/], ['separation', 'slider', /^Stereo separation/],
            ['folder', 'button', 'Add a folder'], ['passes', 'combobox', 'Each song'], ['clear', 'button', 'Clear']];
        for (const [id, role, name] of controls) {
            assert.equal(await page.getByRole(role, { name }).getAttribute('id'), id, `${role} ${name}`);
        }
        await page.focus('#file');
        const reached = [];
        for (let tab = 0; tab < 30 && reached.length < controls.length; tab++) {
            await page.keyboard.press('Tab');
            const focused = await page.evaluate(() => {
                const element = document.activeElement;
                const style = getComputedStyle(element);
                return { id: element.id, ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 };
            });
            if (controls.some(([id]) => id === focused.id)) {
                assert.ok(focused.ring, `#${focused.id} shows no focus ring`);
                reached.push(focused.id);
            }
        }
        assert.deepEqual(reached, controls.map(([id]) => id));
    });

    it('seeking to 30.000 s gives the frames of qelmin-render --start 30', async () => {
        const expected = referenceSamples(demoPath, RATE, ['--start', '30']);
        assertSameSamples(await renderOffline(page, demoPath, RATE, { start: 30 * RATE }), expected, 'from 30 s');
        assert.ok(expected.some((sample) => sample !== 0));
    });

    it('renders the first second exactly as qelmin-render does', async () => {
        for (const path of [demoPath, tunePath, widePath]) {
            const expected = referenceSamples(path, RATE);
            assertSameSamples(await renderOffline(page, path, RATE), expected, path);
            assert.ok(expected.some((sample) => sample !== 0));
        }
    });

    it('pauses and plays on without a frame lost or repeated', async () => {
        const frames = 2 * RATE;
        const pause = { at: 128 * 200, frames: 128 * 57 };
        const commands = [{ at: pause.at, message: { type: 'pause' } },
            { at: pause.at + pause.frames, message: { type: 'play' } }];
        const rendered = await renderOffline(page, tunePath, frames, { commands });
        const song = referenceSamples(tunePath, frames - pause.frames);
        const expected = new Int16Array(2 * frames);
        expected.set(song.subarray(0, 2 * pause.at));
        expected.set(song.subarray(2 * pause.at), 2 * (pause.at + pause.frames));
        assert.ok(song.subarray(2 * pause.at - 256, 2 * pause.at + 256).some((s) => s !== 0), 'sound around the pause');
        assertSameSamples(rendered, expected, 'paused for 57 render quanta');
    });

    it('separation 0 gives equal sides, the mean qelmin-render --separation 0 makes', async () => {
        const rendered = await renderOffline(page, demoPath, RATE, { separation: 0 });
        assertSameSamples(rendered, referenceSamples(demoPath, RATE, ['--separation', '0']), 'separation 0');
        for (let i = 0; i < rendered.length; i += 2) {
            assert.equal(rendered[i], rendered[i + 1], `frame ${i / 2}`);
        }
        const full = referenceSamples(demoPath, RATE);
        assert.ok(full.some((sample, i) => i % 2 === 0 && sample !== full[i + 1]), 'the demo is stereo');
    });

    it('remembers the separation set, and the volume', async () => {
        await page.fill('#separation', '35');
        await page.fill('#volume', '60');
        await page.reload();
        await page.waitForFunction(() => window.qelminPage.stats().loaded);
        const remembered = [await page.inputValue('#separation'), await page.textContent('#separation-value'),
            await page.inputValue('#volume')];
        await page.fill('#separation', '100'); // as the other tests expect
        await page.fill('#volume', '100');
        assert.deepEqual(remembered, ['35', '35 %', '60']);
    });

    it('works, forgetting, where the browser blocks its storage, playlist and all', async () => {
        const blocked = await browser.newPage();
        const errors = [];
        blocked.on('pageerror', (error) => errors.push(error.message));
        await blocked.addInitScript(() => {
            for (const name of ['localStorage', 'indexedDB']) {
                Object.defineProperty(window, name, {
                    get() { throw new DOMException('The storage is blocked.', 'SecurityError'); },
                });
            }
        });
        try {
            await blocked.goto(page.url());
            await blocked.waitForFunction(() => window.qelminPage.stats().loaded);
            assert.equal(await blocked.inputValue('#separation'), '100');
            await blocked.fill('#separation', '40');
            assert.equal(await blocked.textContent('#separation-value'), '40 %');
            await blocked.setInputFiles('#file', [tunePath, oddPath]);
            await blocked.waitForFunction(() => document.getElementById('song').textContent === 'little-tune.mod');
            assert.equal(await blocked.locator('#playlist li').count(), 2);
            // The address names the song chosen, which a browser that keeps
            // nothing no longer holds after a reload: it says so.
            await blocked.reload();
            await blocked.waitForFunction(() => document.getElementById('message').textContent
                .includes('“little-tune.mod” is a file of a playlist that this browser does not hold'));
            assert.equal(await blocked.locator('#playlist li').count(), 0, 'forgotten');
            assert.deepEqual(errors, []);
        } finally {
            await blocked.close();
        }
    });

    it('shows the title and sample names as qelmin-render --info does, odd bytes and all', async () => {
        await loadModule(page, oddPath);
        const info = songInfo(oddPath);
        assertPanelMatches(await songPanel(page), info, 'odd names');
        assert.notEqual(info.title, '', 'the title is there to compare');
        assert.equal(await page.textContent('#format'), '“M.K.” · 4 channels');
    });

    it('highlights the row being heard, with its cells, for 4 and 12 channels', async () => {
        for (const [path, channels] of [[tunePath, 4], [widePath, 12]]) {
            await loadModule(page, path);
            const bytes = readFileSync(path);
            const orders = [...bytes.subarray(952, 952 + bytes[950])];
            for (const playFor of [0.7, 1.9]) {
                await page.click('#stop');
                await page.click('#play');
                await waitForFrames(page, playFor * RATE);
                await page.keyboard.press(' ');
                await waitUntilHeard(page);
                const { frames } = await stats(page);
                const heard = rowHeard(frames, orders);
                const what = `${channels} channels, ${frames} frames`;
                assert.deepEqual(await position(page), [heard.order, heard.pattern, heard.row], what);
                const cells = await page.$$eval('.pattern-row.heard .cell', (spans) => spans.map((s) => s.textContent));
                assert.deepEqual(cells, rowText(bytes, channels, heard.pattern, heard.row), what);
                assert.equal(await page.$$eval('.pattern-head .meter', (meters) => meters.length), channels);
                const now = await page.$$eval('.playing-now', (spans) => spans.map((s) => s.textContent));
                assert.deepEqual(now, playingNow(bytes, channels, orders, heard.tick), `${what}: playing now`);
                // The row heard stands in the middle of the view.
                const centred = await page.evaluate(() => {
                    const row = document.querySelector('.pattern-row.heard').getBoundingClientRect();
                    const view = document.querySelector('.pattern-window').getBoundingClientRect();
                    return Math.abs((row.top + row.bottom) / 2 - (view.top + view.bottom) / 2);
                });
                assert.ok(centred <= 12, `the row heard is ${centred} px from the middle`);
            }
        }
    });

    it('shows the cells of a pattern past those the file stores, which play reads from the bytes after them', async () => {
        // An untagged module whose song runs past its 128-entry order table:
        // entry 128 reads the first byte of the pattern data, 3, as its
        // pattern, and the table names only pattern 0. Row 0 jumps there.
        const bytes = Buffer.alloc(600 + 4 * 1024);
        bytes.write('past the count', 0, 'latin1');
        bytes.writeUInt16BE(32, 20 + 22); // sample 1: 64 bytes,
        bytes[20 + 25] = 64; // full volume,
        bytes.writeUInt16BE(1, 20 + 28); // no loop
        bytes[470] = 130; // the song length
        bytes.set([0x03, 0x03, 0x0b, 0x80], 600); // B80: on to entry 128
        for (let row = 0; row < 64; row++) {
            for (let channel = 0; channel < 4; channel++) {
                const period = [428, 381, 339, 320][channel]; // C-2, D-2, E-2, F-2
                bytes.set([period >> 8, period & 0xff, 0x1c, row], 600 + 3 * 1024 + (row * 4 + channel) * 4);
            }
        }
        const path = writeFile('past-the-count.mod', bytes);
        assert.equal(songInfo(path).patterns, 1, 'the file stores one pattern');
        await loadModule(page, path);
        await page.waitForFunction(() => Number(document.getElementById('order').textContent) === 128
            && Number(document.getElementById('row').textContent) >= 2);
        await page.keyboard.press(' ');
        await waitUntilHeard(page);
        const [order, pattern, row] = await position(page);
        assert.deepEqual([order, pattern], [128, 3]);
        const cells = await page.$$eval('.pattern-row.heard .cell', (spans) => spans.map((s) => s.textContent));
        assert.deepEqual(cells, rowText(bytes, 4, 3, row, 600));
        assert.equal(cells[0], `C-2 01 C${hex(row, 2)}`);
    });

    it('seeks where the bar is clicked, and the clock counts on past the end of a pass', async () => {
        await page.selectOption('#passes', '0'); // for ever
        await loadModule(page, tunePath);
        await page.click('#stop'); // a chosen module plays at once; the seek is checked standing
        const box = await page.locator('#seek').boundingBox();
        await page.mouse.click(box.x + box.width * 0.99, box.y + box.height / 2);
        const [at, end] = await page.$eval('#seek', (bar) => [Number(bar.value), Number(bar.max)]);
        assert.ok(at > 0.95 * end && at < end, `the bar was clicked at ${at} s of ${end} s`);
        await page.waitForFunction((frame) => window.qelminPage.stats().frames === frame, Math.round(at * RATE));
        await page.click('#play');
        await waitForFrames(page, (end + 0.5) * RATE);
        await page.keyboard.press(' ');
        await waitUntilHeard(page);
        const { frames } = await stats(page);
        const played = `${Math.floor(frames / RATE / 60)}:${String(Math.floor(frames / RATE) % 60).padStart(2, '0')}`;
        assert.ok((await page.textContent('#clock')).startsWith(played), `${frames} frames played`);
        assert.ok(Number(await page.inputValue('#seek')) > end - 0.001, 'the bar stands at its end');
        await page.click('#stop');
        await page.selectOption('#passes', '1');
    });

    it('fits a 390 × 844 phone screen without scrolling sideways, while playing', async () => {
        await page.setViewportSize(PHONE);
        await loadModule(page, demoPath);
        await waitForFrames(page, 2 * RATE);
        const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
        assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a ${widths[1]} px screen`);
        await page.screenshot({ path: join(artifacts, 'phone-playing.png') });
        const small = await page.$$eval('button, select, input[type=range], label.folder, .drop', (controls) => controls
            .filter((control) => control.offsetParent !== null)
            .map((control) => [control.id || control.className || control.textContent, control.getBoundingClientRect()])
            .filter(([, box]) => box.width < 44 || box.height < 44).map(([name, box]) => `${name} ${box.width}×${box.height}`));
        assert.deepEqual(small, [], 'tap targets of at least 44 × 44 px');
        await page.setViewportSize({ width: 360, height: 740 });
        const narrow = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
        assert.ok(narrow[0] <= narrow[1], `the page is ${narrow[0]} px wide on a ${narrow[1]} px screen`);
    });

    it('takes five dropped files into the playlist, the one that is no module marked, and keeps them over a reload', async () => {
        const notes = writeFile('notes.txt', 'Shopping: milk, eggs, bread.\n');
        const files = [demoPath, tunePath, oddPath, notes, widePath];
        // Read and played with the store still busy: the list waits for no disk.
        await page.evaluate(() => {
            localStorage.removeItem('qelmin.storage-told'); // as on a first visit
            window.qelminPage.holdStore();
        });
        await dropFiles(files);
        const expected = files.map((path) => {
            if (path === notes) {
                return { title: 'notes.txt', facts: 'skipped: too short to be a module', bad: true };
            }
            const info = songInfo(path);
            return { title: info.title || basename(path), facts: `${info.channels} ch · ${passTime(info.pass_frames)}`, bad: false };
        });
        const shown = (rows) => rows.map(({ current, ...row }) => row);
        assert.deepEqual(shown(await playlistRows()), expected);
        // The first module plays once the worklet has it, after the rows are read.
        const playing = (title) => page.waitForFunction((wanted) => document.querySelector(
            '#playlist li[aria-current] .entry-title')?.textContent === wanted, title);
        await playing(expected[0].title);
        assert.deepEqual((await playlistRows()).map((row) => row.current), [true, false, false, false, false]);
        assert.equal(await page.textContent('#title'), songInfo(demoPath).title);
        assert.ok(await page.isDisabled('#playlist li.bad .entry'), 'the bad one cannot be played');
        // Kept, the browser was asked to keep the list for good; once it has
        // answered, the page says when it declined.
        const persisted = await page.waitForFunction(() => {
            const answer = window.qelminPage.keptForGood();
            return answer !== undefined && { answer };
        }).then((handle) => handle.jsonValue()).then(({ answer }) => answer);
        await page.waitForFunction((declined) => document.getElementById('storage').hidden !== declined, !persisted);
        await page.screenshot({ path: join(artifacts, 'playlist-desktop.png') });

        // Next skips the file that is no module.
        await page.click('#next-song');
        await playing('little-tune.mod');
        await page.keyboard.press('n');
        await playing('Hi été !');
        await page.keyboard.press('n');
        await playing('wide-tune.mod');
        await page.keyboard.press('p');
        await playing('Hi été !');

        // What the page says is kept is committed, however slow the disk:
        // the reload comes as soon as the page says so.
        await page.evaluate((ms) => {
            window.qelminPage.slowCommits(ms);
            window.qelminPage.releaseStore();
        }, SLOW_COMMIT_MS);
        await reloadKept();
        await page.waitForFunction(() => window.qelminPage.stats().loaded); // the rows read by then
        assert.deepEqual(shown(await playlistRows()), expected, 'after a reload');
        assert.equal(await page.textContent('#song'), 'odd-names.mod', 'the entry played last is ready again');
        await page.waitForFunction(() => window.qelminPage.waveform()); // in the screenshots
        await page.setViewportSize(PHONE);
        await page.screenshot({ path: join(artifacts, 'playlist-phone.png'), fullPage: true });
        await page.setViewportSize({ width: 360, height: 740 });
        const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
        assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} px wide on a ${widths[1]} px screen`);

        await page.evaluate((ms) => window.qelminPage.slowCommits(ms), SLOW_COMMIT_MS);
        await page.click('#playlist li:nth-child(2) .remove');
        assert.deepEqual(shown(await playlistRows()), expected.filter((_, i) => i !== 1));
        await reloadKept();
        await page.waitForFunction(() => window.qelminPage.stats().loaded);
        assert.deepEqual(shown(await playlistRows()), expected.filter((_, i) => i !== 1), 'removed for good');
        // A folder chosen adds each of its files, under the folder's name.
        const folder = join(scratch, 'folder');
        mkdirSync(folder, { recursive: true });
        cpSync(oddPath, join(folder, 'one.mod'));
        cpSync(notes, join(folder, 'read-me.txt'));
        await page.click('#clear');
        await page.setInputFiles('#folder', folder);
        await playlistRead(2);
        await page.waitForFunction(() => window.qelminPage.keptForGood() !== undefined); // asked again on this visit
        assert.ok(await page.isHidden('#storage'), 'the storage note is told once');
        const inFolder = (await playlistRows()).map(({ title, bad }) => `${title}${bad ? ' (skipped)' : ''}`);
        assert.deepEqual(inFolder.sort(), ['Hi été !', 'folder/read-me.txt (skipped)'].sort()); // in the order the system lists them
        await page.click('#clear');
        await page.setInputFiles('#file', files);
        await playlistRead(5);
        await page.click('#playlist li:nth-child(2) .remove');

        // A file added after a removal joins at the end.
        await page.setInputFiles('#file', tunePath);
        await playlistRead(5);
        assert.deepEqual(shown(await playlistRows()), [...expected.filter((_, i) => i !== 1), expected[1]]);
    });

    it('refuses other formats and files that are no module by name, plays the module dropped with them, and sums up', async () => {
        const signed = (offset, signature) => { const bytes = Buffer.alloc(2000); bytes.write(signature, offset, 'latin1'); return bytes; };
        let seed = 7;
        const noise = Buffer.from(Array.from({ length: 3000 }, () => { seed = (seed * 1103515245 + 12345) % 2 ** 31; return seed >> 23; }));
        const refused = [
            ['song.xm', signed(0, 'Extended Module: song'), 'an XM module: qelmin plays MOD modules'],
            ['song.s3m', signed(44, 'SCRM'), 'an S3M module: qelmin plays MOD modules'],
            ['song.it', signed(0, 'IMPM'), 'an IT module: qelmin plays MOD modules'],
            ['noise.mod', noise, 'not a module: shorter than the patterns and samples its header describes'],
        ];
        await dropFiles([...refused.map(([name, bytes]) => writeFile(name, bytes)), tunePath]);
        const rows = await playlistRows();
        assert.deepEqual(rows.slice(0, 4).map(({ title, facts, bad }) => [title, facts, bad]),
            refused.map(([name, , reason]) => [name, `skipped: ${reason}`, true]));
        assert.equal(rows[4].bad, false);
        assert.equal(await page.textContent('#summary'),
            `5 added, 4 skipped: ${refused.map(([name, , reason]) => `“${name}” (${reason})`).join(', ')}`);
        await page.waitForFunction(() => document.getElementById('song').textContent === 'little-tune.mod');
        assert.equal((await stats(page)).loads, 1 + 1, 'the demo, then the one module');
    });

    it('adds files while a song plays without interrupting it', async () => {
        await playDemo();
        const before = await stats(page);
        await page.setInputFiles('#file', [tunePath, oddPath]);
        await playlistRead(3);
        await waitForFrames(page, before.frames + RATE / 2);
        const after = await stats(page);
        assert.equal(after.loads, before.loads, 'nothing else loaded');
        assert.ok(after.playing);
        assert.equal(await page.textContent('#song'), basename(demoPath));
        assert.deepEqual((await playlistRows()).map((row) => row.current), [true, false, false]);
    });

    it('brings back the song played after a row above it is removed and the page reloaded', async () => {
        await page.setInputFiles('#file', [tunePath, oddPath, widePath, demoPath]);
        await playlistRead(4);
        await page.click('#playlist li:nth-child(3) .entry');
        await page.waitForFunction(() => document.getElementById('song').textContent === 'wide-tune.mod');
        await page.click('#playlist li:nth-child(1) .remove');
        await reloadKept();
        await page.waitForFunction(() => window.qelminPage.stats().loaded);
        assert.equal(await page.textContent('#song'), 'wide-tune.mod');
        assert.deepEqual((await playlistRows()).map((row) => row.current), [false, true, false]);
    });

    it('opens a link to a song of the playlist at its moment where this browser holds the list, and says why elsewhere', async () => {
        await page.setInputFiles('#file', [tunePath, testModule('three-songs.mod')]);
        await playlistRead(2);
        await page.click('#playlist li:nth-child(2) .entry');
        await page.waitForFunction(() => document.querySelectorAll('#parts button').length === 3);
        await page.click('#parts button:nth-child(3)');
        await page.waitForFunction(() => document.getElementById('duration').textContent.endsWith('song 3 of 3'));
        await waitForFrames(page, RATE);
        await page.click('#play');
        await waitUntilHeard(page);
        const { frames } = await stats(page);
        const link = page.url();
        assert.equal(new URL(link).search, '?local=three-songs.mod');
        assert.equal(new URL(link).hash, `#song=3&t=${passTime(frames)}`);
        const shown = Math.round(Math.floor((frames / RATE) * 10) * RATE / 10); // the tenths the link carries

        const tab = await browser.newPage();
        try {
            await page.evaluate(() => window.qelminPage.kept());
            await tab.goto(link);
            await tab.waitForFunction((frame) => window.qelminPage.stats().frames === frame, shown);
            assert.equal(await tab.textContent('#song'), 'three-songs.mod');
            assert.equal(await tab.getAttribute('#parts button:nth-child(3)', 'aria-pressed'), 'true');
        } finally {
            await tab.close();
        }

        const fresh = await chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium', headless: true });
        try {
            const elsewhere = await (await fresh.newContext()).newPage();
            await elsewhere.goto(link);
            await elsewhere.waitForFunction(() => !document.getElementById('message').hidden);
            assert.equal(await elsewhere.textContent('#message'),
                '“three-songs.mod” is a file of a playlist that this browser does not hold: add the file here to play it.');
        } finally {
            await fresh.close();
        }
    });

    it('has no accessibility violation that axe-core finds, empty, playing, with a list and with a file marked', async () => {
        const axe = readFileSync(resolve('node_modules/axe-core/axe.min.js'), 'utf8');
        const check = async (state) => {
            await page.addScriptTag({ content: axe });
            const violations = await page.evaluate(() => window.axe.run(document).then((result) => result.violations
                .map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`)));
            assert.deepEqual(violations, [], state);
        };
        await check('empty');
        await page.screenshot({ path: join(artifacts, 'desktop-empty.png') });
        await page.setViewportSize(PHONE);
        await page.screenshot({ path: join(artifacts, 'phone-empty.png') });
        await page.setViewportSize(DESKTOP);
        await playDemo();
        await check('playing');
        await page.setInputFiles('#file', [tunePath, oddPath]);
        await playlistRead(3);
        await check('a list of several');
        await page.setInputFiles('#file', writeFile('notes.txt', 'Shopping: milk, eggs, bread.\n'));
        await page.waitForFunction(() => document.querySelector('#playlist li:last-child.bad'));
        await check('a file marked');
    });

    it('keeps every element in place as play starts and stops, and the card as wide for 4 channels as for 8', async () => {
        await playDemo();
        await page.click('#play');
        await waitUntilHeard(page);
        // Everything but the pattern view's rows, which move with the song,
        // the levels of the meters and the Play button's two icons.
        const boxes = () => page.$$eval('#player *', (all) => all
            .filter((element) => !element.closest('.pattern-window, dialog, .meter > span, #play svg'))
            .map((element) => { const { x, y, width, height } = element.getBoundingClientRect(); return [x, y, width, height].join(); }));
        const paused = await boxes();
        await page.click('#play');
        await waitForFrames(page, (await stats(page)).frames + RATE / 4);
        assert.deepEqual(await boxes(), paused, 'playing');
        await page.click('#play');
        await waitUntilHeard(page);
        assert.deepEqual(await boxes(), paused, 'paused again');
        const width = () => page.$eval('#player', (card) => card.getBoundingClientRect().width);
        const eight = await width();
        await loadModule(page, tunePath);
        assert.equal(await width(), eight);
    });

    it('pauses with Space wherever focus is, opens the keys with ?, and shows silence on the meters of muted channels', async () => {
        await playDemo();
        await page.locator('.pattern-head').nth(1).click();
        await page.waitForFunction(() => window.qelminPage.stats().mask === 0b10);
        await page.keyboard.press(' ');
        await waitUntilHeard(page);
        assert.equal((await stats(page)).mask, 0b10, 'Space after a click on a channel head pauses, and mutes nothing');
        const levels = () => page.$$eval('.pattern-head .meter', (meters) => meters.map((m) => Number(m.getAttribute('aria-valuenow'))));
        await page.keyboard.press(' ');
        await page.waitForFunction(() => window.qelminPage.stats().playing);
        await page.waitForFunction(() => [...document.querySelectorAll('.pattern-head .meter')]
            .some((meter) => Number(meter.getAttribute('aria-valuenow')) > 0));
        assert.equal((await levels())[1], 0, 'the muted channel');

        await page.keyboard.press('?');
        assert.ok(await page.isVisible('#keys'));
        assert.match(await page.textContent('#keys'), /Space\s*play or pause/);
        await page.keyboard.press('Escape'); // closes the overlay, and stops nothing
        assert.ok(await page.isHidden('#keys'));
        assert.ok((await stats(page)).playing);
    });

    it('tells the song to the tab, to screen readers and to the media controls, whose actions work', async () => {
        const tab = await browser.newPage();
        try {
            await tab.addInitScript(() => {
                window.mediaActions = {};
                const set = navigator.mediaSession.setActionHandler.bind(navigator.mediaSession);
                navigator.mediaSession.setActionHandler = (action, handler) => {
                    window.mediaActions[action] = handler;
                    set(action, handler);
                };
            });
            await tab.goto(home());
            await tab.setInputFiles('#file', [oddPath, tunePath]);
            await tab.waitForFunction(() => window.qelminPage.stats().playing);
            assert.equal(await tab.title(), 'Hi été ! · qelmin');
            assert.equal(await tab.textContent('#announce'), 'Hi été !');
            const session = () => tab.evaluate(() => ({
                title: navigator.mediaSession.metadata?.title, artist: navigator.mediaSession.metadata?.artist,
                state: navigator.mediaSession.playbackState, actions: Object.keys(window.mediaActions).sort(),
            }));
            assert.deepEqual(await session(), {
                title: 'Hi été !', artist: 'odd-names.mod', state: 'playing',
                actions: ['nexttrack', 'pause', 'play', 'previoustrack', 'seekbackward', 'seekforward', 'seekto', 'stop'],
            });
            await tab.evaluate(() => window.mediaActions.pause());
            await tab.waitForFunction(() => !window.qelminPage.stats().playing && navigator.mediaSession.playbackState === 'paused');
            await tab.evaluate(() => window.mediaActions.seekto({ seekTime: 3 }));
            await tab.waitForFunction(() => window.qelminPage.stats().frames === 3 * 44100);
            await tab.evaluate(() => window.mediaActions.nexttrack());
            await tab.waitForFunction(() => navigator.mediaSession.metadata?.artist === 'little-tune.mod');
            assert.equal(await tab.title(), 'little-tune.mod · qelmin');
        } finally {
            await tab.evaluate(() => document.getElementById('clear').click()).catch(() => {});
            await tab.close();
        }
    });

    it('reorders the list by keys and by dragging, kept over a reload, and plays it shuffled and repeated, its total told', async () => {
        const files = [tunePath, oddPath, widePath, demoPath];
        const title = (path) => songInfo(path).title || basename(path);
        await page.setInputFiles('#file', files);
        await playlistRead(4);
        const frames = files.reduce((sum, path) => sum + songInfo(path).pass_frames, 0);
        assert.equal(await page.textContent('#total'), `4 songs · ${passTime(frames)}`);
        const order = async () => (await playlistRows()).map((row) => `${row.title}${row.current ? ' (playing)' : ''}`);
        await page.waitForFunction(() => document.querySelector('#playlist li[aria-current]'));

        await page.focus('#playlist li:nth-child(1) .entry');
        await page.keyboard.press('Alt+ArrowDown');
        assert.deepEqual(await order(), [title(oddPath), `${title(tunePath)} (playing)`, title(widePath), title(demoPath)]);
        assert.equal(await page.evaluate(() => document.activeElement.closest('li') === document.querySelector('#playlist li:nth-child(2)')),
            true, 'focus moves with the row');
        await page.dragAndDrop('#playlist li:nth-child(4)', '#playlist li:nth-child(1)');
        const moved = [title(demoPath), title(oddPath), `${title(tunePath)} (playing)`, title(widePath)];
        assert.deepEqual(await order(), moved);
        await reloadKept();
        await page.waitForFunction(() => window.qelminPage.stats().loaded);
        assert.deepEqual(await order(), moved, 'after a reload');
        assert.equal(await page.textContent('#song'), 'little-tune.mod');

        const playing = async () => (await page.textContent('#song'));
        const next = async () => {
            const before = await playing();
            await page.keyboard.press('n');
            await page.waitForFunction((was) => document.getElementById('song').textContent !== was, before);
            return playing();
        };
        await page.click('#playlist li:nth-child(4) .entry');
        await page.waitForFunction(() => document.getElementById('song').textContent === 'wide-tune.mod');
        assert.ok(await page.isDisabled('#next-song'), 'the last, without repeat');
        await page.click('#repeat');
        assert.equal(await next(), 'demo.mod', 'repeat: on from the first');

        // Shuffled with a random source that always says 0: the rest
        // swapped to tune, wide, odd, not the list's odd, tune, wide.
        await page.evaluate(() => { window.random = Math.random; Math.random = () => 0; });
        await page.click('#shuffle');
        await page.evaluate(() => { Math.random = window.random; });
        const visited = [await next(), await next(), await next()];
        assert.deepEqual(visited, ['little-tune.mod', 'wide-tune.mod', 'odd-names.mod']);
        assert.equal(await next(), 'demo.mod', 'round again');
        await page.click('#shuffle');
        await page.click('#repeat');
        assert.deepEqual(await page.$$eval('#shuffle, #repeat', (buttons) => buttons.map((b) => b.getAttribute('aria-pressed'))),
            ['false', 'false']);
    });

    it('after one pass plays the next entry by itself, the audio across the change the two renders joined', async () => {
        // In the worklet, exactly: the change falls inside a render quantum.
        const pass = songInfo(tunePath).pass_frames;
        assert.notEqual(pass % 128, 0, 'the pass ends inside a quantum');
        const rendered = await renderOffline(page, tunePath, pass + RATE, { end: pass, next: { path: oddPath, end: null } });
        const expected = joined(referenceSamples(tunePath, pass), referenceSamples(oddPath, RATE));
        assertSameSamples(rendered, expected, 'the tune, then odd-names');
        assert.ok(expected.subarray(2 * pass, 2 * pass + 2048).some((sample) => sample !== 0), 'the next song sounds at once');

        // On the page, as a new list plays: a short song once, then the next, then the end of the list.
        const short = testModule('silent-until-skipped.mod');
        await page.setInputFiles('#file', [short, oddPath]);
        await page.waitForFunction(() => window.qelminPage.stats().playing);
        await page.waitForFunction(() => document.getElementById('title').textContent === 'Hi été !', null, { timeout: 10000 });
        assert.deepEqual((await playlistRows()).map((row) => row.current), [false, true]);
        await page.selectOption('#passes', '2');
        await page.reload();
        await page.waitForFunction(() => window.qelminPage.stats().loaded);
        assert.equal(await page.inputValue('#passes'), '2', 'remembered');
        await page.selectOption('#passes', '1');
    });

    it('mutes and solos channels from the heads and the keys, heard as qelmin-render --mute and --solo render them', async () => {
        // The demo has 8 channels.
        await page.click('#stop');
        const head = (channel) => page.locator('.pattern-head').nth(channel - 1);
        const steps = [
            [() => head(2).click(), 0b10],
            [() => page.keyboard.press('3'), 0b110],
            [() => page.keyboard.press('0'), 0b110], // channel 10: the demo has none
            [() => head(2).click(), 0b100],
            [() => head(5).click({ modifiers: ['Shift'] }), 0xff & ~0b10000],
            [() => head(5).click({ modifiers: ['Shift'] }), 0],
            [async () => { await head(4).hover(); await page.mouse.down(); await page.waitForTimeout(700); await page.mouse.up(); },
                0xff & ~0b1000], // a long press
            [() => page.keyboard.press('!'), 0],
            [() => page.keyboard.press('8'), 0b10000000],
        ];
        for (const [act, mask] of steps) {
            await act();
            await page.waitForFunction((wanted) => window.qelminPage.stats().mask === wanted, mask);
            const pressed = await page.$$eval('.pattern-head', (heads) => heads.map((h) => h.getAttribute('aria-pressed')));
            assert.deepEqual(pressed, Array.from({ length: 8 }, (_, c) => String(Boolean(mask & (1 << c)))));
        }
        // E and T for channels 11 and 12.
        await loadModule(page, widePath);
        await page.keyboard.press('e');
        await page.keyboard.press('T');
        await page.waitForFunction(() => window.qelminPage.stats().mask === 0b110000000000);

        // From the frame the mask is set on, the render with those options.
        const at = 128 * 150;
        for (const [mask, options] of [[0b110, ['--mute', '2-3']], [0xff & ~0b10000, ['--solo', '5']]]) {
            const rendered = await renderOffline(page, demoPath, RATE,
                { commands: [{ at, message: { type: 'mute', mask } }] });
            const muted = referenceSamples(demoPath, RATE, options);
            const expected = joined(referenceSamples(demoPath, at), muted.subarray(2 * at));
            assertSameSamples(rendered, expected, `mask ${mask.toString(2)}`);
            const plain = referenceSamples(demoPath, RATE);
            assert.ok(plain.some((sample, i) => i >= 2 * at && sample !== muted[i]), 'the mute changes the sound');
        }
    });

    it('draws one pass as the seek bar\'s waveform, each column the lowest and highest sample of its frames', async () => {
        for (const path of [tunePath, testModule('skip-to-sound.mod')]) {
            await loadModule(page, path);
            await page.click('#stop');
            const drawn = await page.waitForFunction(() => window.qelminPage.waveform()).then((handle) => handle.jsonValue());
            const frames = songInfo(path).pass_frames;
            assert.equal(drawn.frames, frames);
            const samples = referenceSamples(path, frames);
            const columns = drawn.min.length;
            const start = (column) => Math.floor((column * frames) / columns);
            const min = [];
            const max = [];
            for (let column = 0; column < columns; column++) {
                const part = samples.subarray(2 * start(column), 2 * start(column + 1));
                min.push(part.reduce((a, b) => Math.min(a, b), 32767));
                max.push(part.reduce((a, b) => Math.max(a, b), -32768));
            }
            assert.ok(columns >= 600, `${columns} columns`);
            assert.deepEqual(drawn.min, min, `${path}: lowest samples`);
            assert.deepEqual(drawn.max, max, `${path}: highest samples`);
            assert.ok(max.some((sample) => sample > 0));
            console.log(`waveform of ${basename(path)} (${passTime(frames)}): ${drawn.ms.toFixed(0)} ms after load`);
        }
    });

    it('saves one pass as WAV, the bytes qelmin-render writes, with the separation, volume and mutes set', async () => {
        await loadModule(page, tunePath);
        await page.click('#stop');
        const save = async () => {
            const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
            assert.equal(download.suggestedFilename(), 'little-tune.wav');
            return readFileSync(await download.path());
        };
        await page.fill('#separation', '40');
        const reference = join(scratch, 'reference.wav');
        execFileSync(render, [tunePath, '-o', reference, '--quiet', '--separation', '40']);
        assert.ok(Buffer.compare(await save(), readFileSync(reference)) === 0, 'separation 40');

        await page.fill('#volume', '70');
        await page.keyboard.press('2');
        await page.keyboard.press('4');
        execFileSync(render, [tunePath, '-o', reference, '--quiet', '--separation', '40', '--volume', '70',
            '--mute', '2,4']);
        const expected = readFileSync(reference);
        const saved = await save();
        await page.fill('#separation', '100');
        await page.fill('#volume', '100');
        assert.equal(saved.length, expected.length);
        assert.ok(Buffer.compare(saved, expected) === 0, 'channels 2 and 4 muted, volume 70 %');

        // Each song twice: two passes, as --loops 2 renders them.
        await page.keyboard.press('!');
        await page.selectOption('#passes', '2');
        execFileSync(render, [tunePath, '-o', reference, '--quiet', '--loops', '2']);
        const twice = await save();
        await page.selectOption('#passes', '1');
        assert.ok(Buffer.compare(twice, readFileSync(reference)) === 0, 'two passes');
    });

    it('seeks to the moment the address names, carries the moment heard, and fetches modules from this site only', async () => {
        assert.equal(new URL(page.url()).hash, '', 'a song not played leaves the address as it is');
        await page.goto('about:blank');
        await page.goto(`${home()}#t=0:30`);
        await page.waitForFunction(() => window.qelminPage.stats().frames === 30 * 44100);
        assert.equal(await page.textContent('#clock'), '0:30.0');
        await page.evaluate(() => { location.hash = '#t=1:02.5'; }); // a moment typed in
        await page.waitForFunction(() => window.qelminPage.stats().frames === 62.5 * 44100);

        await page.goto(`${home()}?module=/modules/little-tune.mod#t=0:02.5`);
        await page.waitForFunction(() => window.qelminPage.stats().frames === 2.5 * 44100);
        assert.equal(await page.textContent('#song'), 'little-tune.mod');
        const entries = await page.evaluate(() => history.length);
        await page.click('#play');
        await waitForFrames(page, 4 * RATE);
        await page.keyboard.press(' ');
        await waitUntilHeard(page);
        const { frames } = await stats(page);
        const address = new URL(page.url());
        assert.equal(address.hash, `#t=${passTime(frames)}`);
        assert.equal(address.searchParams.get('module'), '/modules/little-tune.mod');
        assert.equal(await page.evaluate(() => history.length), entries, 'no new history entries');

        for (const elsewhere of ['http://localhost:9/song.mod', '//example.invalid/song.mod']) {
            await page.goto(`${home()}?module=${encodeURIComponent(elsewhere)}`);
            await page.waitForFunction(() => !document.getElementById('message').hidden);
            const refused = new URL(elsewhere, home()).href;
            assert.equal(await page.textContent('#message'), `Only modules from this site are opened, not ${refused}.`);
            assert.equal((await stats(page)).loaded, false);
        }
    });

    it('lists the songs a module holds and plays the one chosen as qelmin-render --subsong does, named in its links', async () => {
        const path = testModule('three-songs.mod');
        const { subsongs } = songInfo(path);
        assert.deepEqual(subsongs.map((part) => part.start_order), [0, 2, 4]);
        // Each song from its start and from a moment in it, as the worklet plays it.
        const heard = [];
        for (const [number, seconds] of [[1, 0], [2, 0], [3, 0], [2, 5]]) {
            const options = ['--subsong', String(number), ...(seconds ? ['--start', String(seconds)] : [])];
            const expected = referenceSamples(path, RATE / 2, options);
            const rendered = await renderOffline(page, path, RATE / 2, { part: number, start: seconds * RATE });
            assertSameSamples(rendered, expected, `song ${number} from ${seconds} s`);
            heard.push(expected.join());
        }
        assert.equal(new Set(heard).size, heard.length, 'the songs sound apart');

        await page.setInputFiles('#file', [path, tunePath]);
        await playlistRead(2);
        const [parted, plain] = await playlistRows();
        assert.equal(parted.facts, `4 ch · ${passTime(subsongs[0].pass_frames)} · 3 songs`);
        assert.ok(!plain.facts.includes('songs'), plain.facts);
        const buttons = page.locator('#parts button');
        const pressed = () => buttons.evaluateAll((all) => all.map((b) => b.getAttribute('aria-pressed') === 'true'));
        assert.deepEqual(await buttons.allTextContents(), subsongs.map((part) => `${part.number} · ${passTime(part.pass_frames)}`));
        assert.deepEqual(await pressed(), [true, false, false]);

        // Chosen with a click, the song plays from the start of its order entry, focus kept on it.
        const { loads } = await stats(page);
        await buttons.nth(1).click();
        await page.waitForFunction((before) => window.qelminPage.stats().loads > before, loads);
        await waitForFrames(page, RATE);
        assert.deepEqual(await pressed(), [false, true, false]);
        assert.equal(await buttons.nth(1).evaluate((button) => button === document.activeElement), true, 'focus kept');
        await page.click('#play');
        await waitUntilHeard(page);
        assert.equal((await position(page))[0], 2);
        assert.match(await page.textContent('#duration'), /song 2 of 3$/);
        const { frames } = await stats(page);
        const address = new URL(page.url());
        assert.equal(address.hash, `#song=2&t=${passTime(frames)}`);

        // The keys go to the next and previous song, and no further than the first.
        const keyTo = async (key, wanted) => {
            await page.keyboard.press(key);
            await page.waitForFunction((at) => document.querySelectorAll('#parts button')[at]
                .getAttribute('aria-pressed') === 'true', wanted);
        };
        for (const [key, wanted] of [['>', 2], ['<', 1], ['<', 0]]) await keyTo(key, wanted);
        const first = (await stats(page)).loads;
        await page.keyboard.press('<'); // already at the first: nothing loads
        await keyTo('>', 1);
        assert.equal((await stats(page)).loads, first + 1);

        // Its WAV file is qelmin-render's of that song.
        await buttons.nth(2).click();
        await page.waitForFunction(() => document.getElementById('duration').textContent.endsWith('song 3 of 3'));
        const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
        assert.equal(download.suggestedFilename(), 'three-songs.s03.wav');
        const reference = join(scratch, 'reference.wav');
        execFileSync(render, [path, '-o', reference, '--quiet', '--subsong', '3']);
        assert.ok(Buffer.compare(readFileSync(await download.path()), readFileSync(reference)) === 0, 'song 3 as WAV');

        // A link opens the song it names at the moment it names.
        await page.goto(`${home()}?module=/modules/three-songs.mod#song=2&t=0:05`);
        await page.waitForFunction(() => window.qelminPage.stats().frames === 5 * 44100);
        await waitUntilHeard(page);
        assert.deepEqual(await pressed(), [false, true, false]);
        assert.equal((await position(page))[0], 2);
        assert.equal(await page.textContent('#clock'), '0:05.0');
    });

    it('plays the demo with the network cut after the first visit, can be installed, and takes an update on the next visit', async () => {
        const site = join(scratch, 'site');
        cpSync(webDir, site, { recursive: true });
        const downloads = new Map();
        const own = await serve(site, modules, new Map(), downloads);
        const address = `http://127.0.0.1:${own.address().port}/`;
        const visitor = await browser.newPage();
        try {
            await visitor.goto(address);
            await visitor.waitForFunction(() => navigator.serviceWorker.controller !== null);
            await visitor.waitForFunction(() => caches.keys().then((names) => names.length === 1));
            assert.deepEqual([...downloads].filter(([, count]) => count !== 1), [], 'each file downloaded once');
            const cdp = await browser.newCDPSession(visitor);
            const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
            assert.deepEqual(installabilityErrors, []);

            // A new build: another page and another digest in the service worker.
            const index = readFileSync(join(site, 'index.html'), 'utf8');
            writeFileSync(join(site, 'index.html'), index.replace('<h1>qelmin</h1>', '<h1>qelmin 2</h1>'));
            const worker = readFileSync(join(site, 'sw.js'), 'utf8');
            writeFileSync(join(site, 'sw.js'), worker.replace(/qelmin-[0-9a-f]+/, 'qelmin-0123456789abcdef'));
            await visitor.reload(); // the browser checks for a new service worker as the page opens
            while ((await visitor.evaluate(() => caches.keys())).join() !== 'qelmin-0123456789abcdef') {
                await visitor.waitForTimeout(100);
            }
            await visitor.reload();
            assert.equal(await visitor.textContent('h1'), 'qelmin 2');

            own.close();
            own.closeAllConnections();
            await visitor.reload();
            await visitor.waitForFunction(() => window.qelminPage.stats().loaded);
            assert.equal(await visitor.textContent('#song'), 'demo.mod, the demo module');
            await visitor.click('#play');
            await visitor.waitForFunction((least) => window.qelminPage.stats().frames >= least, RATE / 4);
            await visitor.goto(`${address}index.html`);
            await visitor.waitForFunction(() => window.qelminPage.stats().loaded);
            assert.equal(await visitor.textContent('#song'), 'demo.mod, the demo module', '/index.html offline');
        } finally {
            own.close();
            await visitor.close();
        }
    });

    it('plays on from the frame heard in a new audio context when the old one cannot resume after the page was away', async () => {
        await playDemo();
        await waitForFrames(page, RATE);
        const setHidden = (hidden) => page.evaluate((value) => {
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
            document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await setHidden(true);
        // What a phone does to a page in the background, and an interruption that resume() cannot undo.
        const away = await page.evaluate(async () => {
            const { context } = window.qelminPage;
            await context.suspend();
            context.resume = () => Promise.reject(new DOMException('Interrupted', 'InvalidStateError'));
            return window.qelminPage.stats();
        });
        await page.waitForFunction(() => window.qelminPage.stats().unheard === 0);
        const { heardFrame, loads } = await stats(page);
        await setHidden(false);
        await page.waitForFunction((before) => window.qelminPage.stats().loads > before, loads);
        await page.waitForFunction(() => window.qelminPage.stats().playing);
        const again = await stats(page);
        assert.equal(again.state, 'running');
        assert.ok(await page.evaluate((old) => window.qelminPage.context.currentTime < old, away.time), 'a new context');
        const first = await page.evaluate(() => window.qelminPage.stats().frames);
        assert.ok(first >= Math.round(heardFrame) && first < heardFrame + RATE / 2,
            `plays on from ${first}, heard ${heardFrame}`);
        assert.equal(await page.textContent('#title'), songInfo(demoPath).title);
    });

    it('plays a module dropped on the page', async () => {
        const bytes = [...readFileSync(tunePath)];
        const drop = await page.evaluateHandle((content) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(content)], 'dropped.mod'));
            return transfer;
        }, bytes);
        await page.dispatchEvent('body', 'drop', { dataTransfer: drop });
        await page.waitForFunction(() => document.getElementById('song').textContent === 'dropped.mod');
        await page.waitForFunction(() => document.getElementById('console').textContent.includes('channels: 00000004'));
        const { frames } = await stats(page);
        await waitForFrames(page, frames + 4096);
    });

    it('says what it makes of a file that is untagged, too long or not a module', async () => {
        const padded = (size) => { const bytes = new Uint8Array(size); bytes.set(readFileSync(tunePath)); return bytes; };
        const cases = [ // name, bytes, playable, the message
            ['full.mod', padded(1572864), true, ''],
            ['untagged-tune.mod', readFileSync(testModule('untagged-tune.mod')), true,
                'It has no MOD format tag, so it is read as an old 15-sample, 4-channel module.'],
            ['long.mod', padded(1572865), true, 'Only its first 1,572,864 bytes are used.'],
        ];
        for (const [name, bytes, playable, message] of cases) {
            await loadModule(page, writeFile(name, bytes));
            assert.equal(await page.isHidden('#message'), message === '', name);
            assert.equal(await page.textContent('#message'), message, name);
            assert.equal(await page.isDisabled('#play'), !playable, name);
            assert.equal((await stats(page)).loaded, playable, name);
            await page.click('#stop'); // adding while a song plays would leave it playing
        }
        // A file that is no module joins the list, marked, and the song before plays on.
        const { loads } = await stats(page);
        await page.setInputFiles('#file', writeFile('notes.txt', 'Shopping: milk, eggs, bread.\n'));
        await page.waitForFunction(() => document.querySelector('#playlist li:last-child.bad'));
        assert.equal(await page.textContent('#summary'), '1 added, 1 skipped: “notes.txt” (too short to be a module)');
        assert.equal((await stats(page)).loads, loads);
        assert.equal(await page.textContent('#song'), 'long.mod');
        await page.screenshot({ path: join(artifacts, 'not-a-module.png') });
    });
});
