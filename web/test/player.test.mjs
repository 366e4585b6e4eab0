// The browser player in headless Chromium, served on 127.0.0.1.
//
// QELMIN_WEB_DIR: the built page (make web).
// QELMIN_RENDER: qelmin-render, the reference for the page's samples.
// WRITE_TEST_MODULES: write-test-modules, which writes the modules played.
// QELMIN_ARTIFACTS: where the screenshots go.

import { after, before, beforeEach, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { chromium } from 'playwright-core';

const webDir = resolve(process.env.QELMIN_WEB_DIR ?? '../../build-web');
const render = resolve(process.env.QELMIN_RENDER ?? '../../build/tools/qelmin-render');
const writeTestModules = resolve(process.env.WRITE_TEST_MODULES ?? '../../build/testing/write-test-modules');
const demoPath = resolve('../../examples/demo.mod');
const artifacts = resolve(process.env.QELMIN_ARTIFACTS ?? join(webDir, 'test-artifacts'));
const scratch = mkdtempSync(join(tmpdir(), 'qelmin-web-'));

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// A plain static file server, as the page is meant to be served.
function serve(dir) {
    const server = createServer((request, response) => {
        let path = new URL(request.url, 'http://localhost').pathname;
        path = path.endsWith('/') ? `${path}index.html` : path;
        try {
            const body = readFileSync(join(dir, path));
            response.writeHead(200, { 'Content-Type': TYPES[extname(path)] ?? 'application/octet-stream' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    return new Promise((ready) => server.listen(0, '127.0.0.1', () => ready(server)));
}

function launch() {
    const profile = join(scratch, 'profile');
    return chromium.launchPersistentContext(profile, {
        executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        chromiumSandbox: process.getuid() !== 0, // the sandbox cannot run as root
        env: { ...process.env, XDG_CACHE_HOME: join(profile, 'cache'), XDG_CONFIG_HOME: join(profile, 'config') },
        args: [
            '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
            '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
        ],
    });
}

// A module made by the native build's module builder (write-test-modules).
function testModule(name) {
    const directory = join(scratch, 'modules');
    execFileSync(writeTestModules, [directory]);
    return join(directory, name);
}

function writeFile(name, bytes) {
    const path = join(scratch, name);
    writeFileSync(path, bytes);
    return path;
}

// The first `frames` frames of the module as qelmin-render makes them.
function referenceSamples(modulePath, frames) {
    const raw = join(scratch, 'reference.raw');
    execFileSync(render, [modulePath, '-o', raw, '--raw', '--quiet', '--frames', String(frames)]);
    const bytes = readFileSync(raw);
    return new Int16Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
}

const stats = (page) => page.evaluate(() => window.qelminPage.stats());
const position = (page) => page.evaluate(() => ['order', 'pattern', 'row']
    .map((id) => Number(document.getElementById(id).textContent)));
const waitForFrames = (page, frames) => page.waitForFunction(
    (least) => window.qelminPage.stats().frames >= least, frames);
// The line the console shows for a pattern number: eight hex digits.
const hexLine = (value) => `${value.toString(16).toUpperCase().padStart(8, '0')} \n`;

describe('browser player', () => {
    let server;
    let browser;
    let page;
    const tunePath = testModule('little-tune.mod');

    before(async () => {
        mkdirSync(artifacts, { recursive: true });
        server = await serve(webDir);
        browser = await launch();
        page = browser.pages()[0] ?? await browser.newPage();
        page.on('pageerror', (error) => console.error('page error:', error.message));
    });

    // Every test starts from a freshly loaded page, whatever the one before left.
    beforeEach(async () => {
        await page.goto(`http://127.0.0.1:${server.address().port}/`);
    });

    const playDemo = async () => {
        await page.setInputFiles('#file', demoPath);
        await page.waitForFunction(() => window.qelminPage.stats().playing);
    };

    after(async () => {
        await browser?.close();
        server?.close();
        rmSync(scratch, { recursive: true, force: true });
    });

    it('plays a module picked with the file input, and its sound reaches the output', async () => {
        await page.setInputFiles('#file', demoPath);
        await page.waitForFunction(() => document.getElementById('console').textContent.includes('channels'));
        assert.equal(await page.textContent('#console'), 'channels: 00000008 \nsamples: 0000001F \n');
        assert.equal(await page.isHidden('#message'), true);
        await waitForFrames(page, 44100 / 4);
        await page.waitForFunction(() => window.qelminPage.outputPeak() > 0);
        const { peak, playing } = await stats(page);
        assert.ok(playing);
        assert.ok(peak > 1000, `the worklet's loudest sample is ${peak}`);
        assert.equal(await page.isDisabled('#play'), true);
        await waitForFrames(page, 44100);
        await page.screenshot({ path: join(artifacts, 'player.png') });
    });

    it('moves to the next order entry with the button and the Z key', async () => {
        await playDemo();
        const demo = readFileSync(demoPath);
        const patternOf = (order) => demo[952 + order];
        const [order] = await position(page);
        await page.click('#next');
        await page.waitForFunction((before) => Number(document.getElementById('order').textContent) !== before, order);
        assert.deepEqual((await position(page)).slice(0, 2), [order + 1, patternOf(order + 1)]);
        const line = hexLine(patternOf(order + 1));
        assert.equal((await page.textContent('#console')).slice(-line.length), line);

        await page.keyboard.press('z');
        await page.waitForFunction((before) => Number(document.getElementById('order').textContent) === before + 2, order);
    });

    it('halts on Stop and on Escape, back at the start of the song', async () => {
        await playDemo();
        for (const stop of [() => page.click('#stop'), () => page.keyboard.press('Escape')]) {
            if (!(await stats(page)).playing) {
                await page.click('#play');
            }
            const { frames } = await stats(page);
            await waitForFrames(page, frames + 4096);
            await stop();
            await page.waitForFunction(() => !window.qelminPage.stats().playing);
            const halted = await stats(page);
            assert.deepEqual(await position(page), [0, 0, 0]);
            // The audio clock goes on for a quarter of a second, the song does not.
            await page.waitForFunction((since) => window.qelminPage.stats().time >= since + 0.25, halted.time);
            assert.equal((await stats(page)).frames, halted.frames);
            assert.deepEqual(await position(page), [0, 0, 0]);
        }
    });

    it('renders the first second exactly as qelmin-render does', async () => {
        for (const path of [demoPath, tunePath]) {
            const expected = referenceSamples(path, 44100);
            const rendered = new Int16Array(await page.evaluate(async (bytes) =>
                Array.from(await window.qelminPage.renderOffline(new Uint8Array(bytes).buffer, 44100)),
            [...readFileSync(path)]));
            assert.equal(rendered.length, expected.length);
            const first = rendered.findIndex((sample, i) => sample !== expected[i]);
            assert.equal(first, -1, `${path}: sample ${first} differs: page ${rendered[first]}, core ${expected[first]}`);
            assert.ok(expected.some((sample) => sample !== 0));
        }
    });

    it('plays a module dropped on the page', async () => {
        const bytes = [...readFileSync(tunePath)];
        const drop = await page.evaluateHandle((content) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([new Uint8Array(content)], 'tune.mod'));
            return transfer;
        }, bytes);
        await page.dispatchEvent('body', 'drop', { dataTransfer: drop });
        await page.waitForFunction(() => document.getElementById('console').textContent.includes('channels: 00000004'));
        assert.equal(await page.textContent('#song'), 'tune.mod');
        const { frames } = await stats(page);
        await waitForFrames(page, frames + 4096);
    });

    it('says clearly when a file is not a module', async () => {
        await page.setInputFiles('#file', writeFile('notes.txt', 'Shopping: milk, eggs, bread.\n'));
        await page.waitForFunction(() => !document.getElementById('message').hidden);
        assert.equal(await page.textContent('#message'),
            '“notes.txt” is not a module qelmin can play: its song is empty. Is it a MOD file?');
        assert.equal(await page.isDisabled('#play'), true);
        assert.equal((await stats(page)).loaded, false);
        await page.screenshot({ path: join(artifacts, 'not-a-module.png') });
    });
});
