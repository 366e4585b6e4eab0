// What the page tells in words: the message line and the console's lines.

import { ui } from './elements.js';

const CONSOLE_LINES = 200;

export function showMessage(text, kind = 'error') {
    ui.message.hidden = !text;
    ui.message.textContent = text;
    ui.message.className = `message ${kind === 'note' ? 'note' : ''}`;
}

export function appendConsole(text) {
    const lines = (ui.console.textContent + text.replaceAll('\r\n', '\n')).split('\n');
    ui.console.textContent = lines.slice(-CONSOLE_LINES - 1).join('\n');
    ui.console.scrollTop = ui.console.scrollHeight;
}

export const clearConsole = () => { ui.console.textContent = ''; };
