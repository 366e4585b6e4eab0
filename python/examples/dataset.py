#!/usr/bin/env python3
"""dataset.py MODULES OUT [SECONDS]: turns a folder of modules into a data
set: for each MODULES/NAME.mod (any case of .mod), the folder OUT/NAME/ with
mix.npy (frames x 2, int16), stems.npy (channels x frames x 2, int16: each
channel alone), events.jsonl (its notes and rows, as qelmin-render --events
writes them) and info.json (what qelmin-render --info --json says of it),
one pass of the song each, or its first SECONDS. Modules render on as many
threads as there are processors; one that cannot load is named on standard
error and left out, and the status is then 1."""

import concurrent.futures
import json
import os
import pathlib
import sys

import numpy

import qelmin


def convert(module: pathlib.Path, out: pathlib.Path, frames) -> None:
    song = qelmin.Module(module)
    folder = out / module.stem
    folder.mkdir(parents=True, exist_ok=True)
    numpy.save(folder / "mix.npy", song.render(frames))
    numpy.save(folder / "stems.npy", song.stems(frames))
    events = "".join(json.dumps(event) + "\n" for event in song.events(frames))
    (folder / "events.jsonl").write_text(events, encoding="utf-8")
    (folder / "info.json").write_text(json.dumps(song.info, indent=1) + "\n", encoding="utf-8")


def main(arguments) -> int:
    if len(arguments) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    modules = sorted(path for path in pathlib.Path(arguments[0]).iterdir() if path.suffix.lower() == ".mod")
    out = pathlib.Path(arguments[1])
    frames = round(float(arguments[2]) * qelmin.FRAMES_PER_SECOND) if len(arguments) == 3 else None
    status = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        jobs = {pool.submit(convert, module, out, frames): module for module in modules}
        for job in concurrent.futures.as_completed(jobs):
            try:
                job.result()
            except (qelmin.LoadError, ValueError) as error:
                print(f"dataset.py: {jobs[job].name}: {error}", file=sys.stderr)
                status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
