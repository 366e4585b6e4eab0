// The playlist's files, kept in the browser's own storage (IndexedDB) so
// that the list survives a reload. Where the browser keeps nothing, a store
// in memory that forgets: `kept` tells which.

const DATABASE = 'qelmin';
const ENTRIES = 'playlist';

const done = (request) => new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
});

function forgetting() {
    let key = 0;
    return { kept: false, all: async () => [], add: async () => ++key, remove: async () => {}, clear: async () => {} };
}

// Entries are {name, file}; all() gives them in the order added, each with its key.
export async function openStore() {
    try {
        const opening = indexedDB.open(DATABASE, 1);
        opening.onupgradeneeded = () => opening.result.createObjectStore(ENTRIES, { autoIncrement: true });
        const database = await done(opening);
        // Done once its transaction commits, not when its request succeeds:
        // the commit (the file written, the disk flushed) comes after, and a
        // page closed or reloaded before it loses the change.
        const run = (mode, act) => new Promise((resolve, reject) => {
            const transaction = database.transaction(ENTRIES, mode);
            const request = act(transaction.objectStore(ENTRIES));
            transaction.oncomplete = () => resolve(request.result);
            transaction.onabort = () => reject(transaction.error ?? request.error);
        });
        return {
            kept: true,
            all: async () => {
                const [keys, values] = await Promise.all([run('readonly', (s) => s.getAllKeys()),
                    run('readonly', (s) => s.getAll())]);
                return values.map((value, i) => ({ key: keys[i], ...value }));
            },
            add: (entry) => run('readwrite', (s) => s.add(entry)),
            remove: (key) => run('readwrite', (s) => s.delete(key)),
            clear: () => run('readwrite', (s) => s.clear()),
        };
    } catch {
        return forgetting(); // storage blocked, or no IndexedDB at all
    }
}
