// The playlist and its storage: files added, read by the core, removed,
// moved, shuffled and repeated, kept in the browser (store.js) in the
// background; and the song the worklet plays when the one playing is over.

import { QELMIN_MOD_MODULE } from './api-constants.js';
import { open, post, resume } from './audio.js';
import { workers } from './core-module.js';
import { ui } from './elements.js';
import { Playlist, refusal } from './playlist.js';
import { CURRENT_KEY, REPEAT_KEY, SHUFFLE_KEY, STORAGE_TOLD_KEY, endOf, recall, remember } from './settings.js';
import { changed, page, placeInList } from './state.js';
import { openStore } from './store.js';

export const playlist = new Playlist(ui.playlist, { play: (index) => openEntry(index, true), remove, move });
const store = openStore();

// A song of the playlist as the worklet loads it.
async function sourceOf(index) {
    const entry = playlist.entries[index];
    return { name: entry.name, bytes: await entry.file.arrayBuffer(), info: entry.info, index, local: entry.name };
}

export async function openEntry(index, play, start = 0, part = 1) {
    resume();
    await open(await sourceOf(index), play, start, part);
}

// What the core makes of each entry's bytes, without playing it, the
// workers taking turns: a file that is plainly no MOD module is not played.
export const readEntries = (entries) => Promise.all(entries.map(async (entry, i) => {
    try {
        const info = await workers.ask({ type: 'info', bytes: await entry.file.arrayBuffer() }, i);
        const playable = info.verdict.code === QELMIN_MOD_MODULE;
        entry.info = { ...info, playable, reason: playable ? '' : refusal(info.verdict) };
    } catch (error) {
        entry.info = { playable: false, reason: `could not be read (${error.message})` };
    }
}));

// The worklet plays the next playable entry, if any, as this one ends.
export async function queueNext() {
    const index = page.now && page.now.index >= 0 && endOf(page.now.info) !== null ? playlist.neighbour(1) : -1;
    page.queued = index >= 0 ? { ...await sourceOf(index), part: 1 } : null;
    post({ type: 'queue', bytes: page.queued?.bytes, end: page.queued && endOf(page.queued.info) });
}

// The entry begun is the one playing, and played again after a reload.
export function playingEntry(index) {
    playlist.current = index;
    playlist.show();
    if (index >= 0) remember(CURRENT_KEY, index);
}

// Has the store do `act(store)` after what it was asked before, and gives
// the promise of its result (undefined if it fails). Neither the list nor
// the sound waits for it: a slow disk only delays what a reload finds.
function later(act) {
    const result = page.storing.then(async () => act(await store)).catch(() => undefined);
    page.storing = result;
    return result;
}

// Adds files to the playlist, under their names (a path in a folder); the
// first module of them plays at once unless a song is playing.
export async function addFiles(files, names = files.map((file) => file.webkitRelativePath || file.name)) {
    if (files.length === 0) return;
    resume(); // inside the choice's or the drop's handler
    const first = playlist.entries.length;
    const added = files.map((file, i) => ({ name: names[i], file }));
    playlist.entries.push(...added);
    playlist.added(added);
    playlist.show();
    await readEntries(added);
    playlist.show();
    for (const entry of added) {
        entry.key = later((kept) => kept.add({ name: entry.name, file: entry.file }));
    }
    if ((await store).kept) keepForGood();
    const skipped = added.filter((entry) => !entry.info.playable);
    ui.summary.hidden = false;
    ui.summary.textContent = `${added.length} added${skipped.length ? `, ${skipped.length} skipped: ` : '.'}`
        + skipped.map((entry) => `“${entry.name}” (${entry.info.reason})`).join(', ');
    const playable = added.findIndex((entry) => entry.info.playable);
    if (playable >= 0 && !page.playing) await openEntry(first + playable, true);
    queueNext();
    changed();
}

// The browser may drop a site's storage when it needs room; asked once a
// visit, and a refusal told once, with what it means.
let askedToPersist = false;
async function keepForGood() {
    if (askedToPersist || !navigator.storage?.persist) return;
    askedToPersist = true;
    if (!(await navigator.storage.persist()) && !recall(STORAGE_TOLD_KEY, 0, 0, 1)) {
        remember(STORAGE_TOLD_KEY, 1);
        ui.storage.hidden = false;
        ui.storage.textContent = 'This browser may forget this list if it runs short of room (your files stay where they are): '
            + 'add them again then.';
    }
}

function remove(index) {
    const [entry] = playlist.entries.splice(index, 1);
    if (playlist.current > index) playlist.current--;
    else if (playlist.current === index) playlist.current = -1;
    if (playlist.current >= 0) remember(CURRENT_KEY, playlist.current); // the same song after a reload
    if (page.now?.index >= index) placeInList(page.now.index === index ? -1 : page.now.index - 1);
    playlist.show();
    queueNext();
    changed();
    later(async (kept) => {
        const key = await entry.key; // set once its addition is done, which came first
        if (key !== undefined) await kept.remove(key);
    });
}

// Moves an entry to another place in the list, the song playing and the
// focus with it; the store is written again in the new order.
function move(from, to) {
    if (to < 0 || to >= playlist.entries.length || from === to) return;
    const playing = playlist.entries[playlist.current];
    const focused = playlist.entries[from].row.contains(document.activeElement) && document.activeElement;
    const [entry] = playlist.entries.splice(from, 1);
    playlist.entries.splice(to, 0, entry);
    playlist.current = playlist.entries.indexOf(playing);
    if (page.now?.index >= 0) placeInList(playlist.current);
    if (playlist.current >= 0) remember(CURRENT_KEY, playlist.current);
    playlist.show();
    if (focused) focused.focus();
    queueNext();
    changed();
    later((kept) => kept.clear());
    for (const each of playlist.entries) each.key = later((kept) => kept.add({ name: each.name, file: each.file }));
}

export function clearAll() {
    playlist.entries = [];
    playlist.current = -1;
    placeInList(-1);
    playlist.show();
    queueNext();
    changed();
    later((kept) => kept.clear());
}

export function step(direction) {
    const index = playlist.neighbour(direction);
    if (index >= 0) openEntry(index, true);
}

// Shuffle and repeat change what plays next; the browser remembers them.
export function setOrder(shuffle, repeat) {
    playlist.shuffle(shuffle);
    playlist.repeat = repeat;
    remember(SHUFFLE_KEY, Number(shuffle));
    remember(REPEAT_KEY, Number(repeat));
    queueNext();
    changed();
}

// The playlist kept, read again and in the order and place it was left;
// its entries.
export async function restore() {
    const kept = await (await store).all().catch(() => []);
    playlist.entries = kept;
    playlist.repeat = Boolean(recall(REPEAT_KEY, 0, 0, 1));
    if (recall(SHUFFLE_KEY, 0, 0, 1)) playlist.shuffle(true);
    playlist.show();
    await readEntries(kept);
    playlist.show();
    changed();
    return kept;
}

// The entry played last, if it is still there and playable, else -1.
export function lastPlayed() {
    const index = recall(CURRENT_KEY, 0, 0, playlist.entries.length - 1);
    return playlist.playable(index) ? index : -1;
}
