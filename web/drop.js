// Files and folders dropped anywhere on the page join the playlist.

import { resume } from './audio.js';
import { addFiles } from './library.js';

// A dropped folder's files, every level down, through its file system
// entries (taken in the drop's handler, after which they are gone).
async function dropped(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry?.());
    if (!entries.some((entry) => entry?.isDirectory)) return addFiles([...transfer.files]);
    const files = [];
    const names = [];
    const visit = async (entry) => {
        if (entry.isFile) {
            files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
            names.push(entry.fullPath.slice(1));
            return;
        }
        const reader = entry.createReader(); // gives a folder's entries in batches, then none
        const batch = () => new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        for (let inside = await batch(); inside.length > 0; inside = await batch()) {
            for (const each of inside) await visit(each);
        }
    };
    for (const entry of entries.filter(Boolean)) await visit(entry);
    return addFiles(files, names);
}

document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
});
document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    resume(); // inside the drop's handler
    dropped(event.dataTransfer);
});
