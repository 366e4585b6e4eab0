// The page's elements that its parts fill and listen to, by their ids in index.html.

const $ = (id) => document.getElementById(id);
export const ui = {
    file: $('file'), folder: $('folder'), song: $('song'), message: $('message'), announce: $('announce'),
    keys: $('keys'), keyList: $('key-list'),
    console: $('console'), play: $('play'), playLabel: $('play-label'), stop: $('stop'), next: $('next'),
    previousSong: $('previous-song'), nextSong: $('next-song'), save: $('save'),
    clock: $('clock'), pass: $('pass'), seek: $('seek'),
    volume: $('volume'), volumeValue: $('volume-value'),
    separation: $('separation'), separationValue: $('separation-value'),
    title: $('title'), format: $('format'), duration: $('duration'), samples: $('samples'),
    order: $('order'), pattern: $('pattern'), row: $('row'), wave: $('wave'), waveform: $('waveform'), card: $('player'),
    passes: $('passes'), clear: $('clear'), storage: $('storage'), parts: $('parts'), summary: $('summary'),
    shuffle: $('shuffle'), repeat: $('repeat'), total: $('total'), playlist: $('playlist'), patterns: $('patterns'),
};
