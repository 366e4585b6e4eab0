"""The package against qelmin-render, on the modules of the environment's
QELMIN_TEST_MODULES folder (busy-4-channels.mod ... busy-12-channels.mod,
three-songs.mod, the demo), with the qelmin-render named by QELMIN_RENDER."""

import json
import os
import pathlib
import subprocess
import sys
import threading

import numpy
import pytest

import qelmin

RENDER = os.environ["QELMIN_RENDER"]
MODULES = pathlib.Path(os.environ["QELMIN_TEST_MODULES"])
BUSY = [MODULES / f"busy-{n}-channels.mod" for n in (4, 6, 8, 10, 12)]
DEMO = MODULES / "demo.mod"
THREE_SONGS = MODULES / "three-songs.mod"


def rendered(module, *options):
    """qelmin-render's raw frames of `module`, as an int16 array (frames, 2)."""
    out = subprocess.run([RENDER, str(module), "--raw", "--quiet", "-o", "-", *options],
                         check=True, capture_output=True).stdout
    return numpy.frombuffer(out, dtype="<i2").reshape(-1, 2)


# (module, render()'s arguments, the same as qelmin-render's options)
RENDER_CASES = [
    (DEMO, {}, []),
    (DEMO, {"frames": 30000, "start": "0:01.5", "separation": 40, "volume": 77, "mute": (0, 2)},
     ["--frames", "30000", "--start", "0:01.5", "--separation", "40", "--volume", "77", "--mute", "1,3"]),
    (BUSY[4], {"frames": 50000, "start": 123457}, ["--frames", "50000", "--start", f"{123457 / 44100!r}"]),
    (THREE_SONGS, {"subsong": 2}, ["--subsong", "2"]),
    (THREE_SONGS, {"subsong": 3, "loops": 2, "start": "0.5"}, ["--subsong", "3", "--loops", "2", "--start", "0.5"]),
]


@pytest.mark.parametrize("module, arguments, options", RENDER_CASES, ids=lambda case: str(case)[:40])
def test_render_is_qelmin_render_raw(module, arguments, options):
    mix = qelmin.Module(module).render(**arguments)
    expected = rendered(module, *options)
    assert mix.dtype == numpy.int16 and mix.shape == expected.shape
    assert mix.tobytes() == expected.astype("=i2").tobytes()
    assert numpy.any(mix != 0)


def written_events(module, *options):
    """qelmin-render --events's objects for `module`, in order."""
    out = subprocess.run([RENDER, str(module), "--events", "--quiet", "-o", "-", *options],
                         check=True, capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


# (module, events()'s arguments, the same as qelmin-render's options)
EVENT_CASES = [
    (DEMO, {}, []),
    (BUSY[4], {"frames": 900000, "start": 123457}, ["--frames", "900000", "--start", f"{123457 / 44100!r}"]),
    (BUSY[0], {"frames": 400000, "start": "0:02.5", "mute": (0, 3)},
     ["--frames", "400000", "--start", "0:02.5", "--mute", "1,4"]),
    (THREE_SONGS, {"subsong": 3, "loops": 2}, ["--subsong", "3", "--loops", "2"]),
]


@pytest.mark.parametrize("module, arguments, options", EVENT_CASES, ids=lambda case: str(case)[:40])
def test_events_are_qelmin_render_events(module, arguments, options):
    events = qelmin.Module(module).events(**arguments)
    assert events == written_events(module, *options)
    notes = [event for event in events if event["kind"] == "note"]
    assert notes and len(notes) < len(events)
    assert not {channel + 1 for channel in arguments.get("mute", ())} & {note["channel"] for note in notes}


def test_float32_is_int16_over_32768():
    song = qelmin.Module(DEMO.read_bytes())
    samples = song.render(20000, start=44100)
    floats = song.render(20000, start=44100, dtype=numpy.float32)
    assert floats.dtype == numpy.float32
    numpy.testing.assert_array_equal(floats, samples.astype(numpy.float32) / 32768)


@pytest.mark.parametrize("module", BUSY + [DEMO], ids=lambda path: path.name)
def test_stems_are_qelmin_render_stems(module, tmp_path):
    song = qelmin.Module(module)
    stems = song.stems(30000, start="1.25", separation=60)
    subprocess.run([RENDER, str(module), "--stems", "--raw", "--quiet", "--frames", "30000", "--start", "1.25",
                    "--separation", "60", "-o", str(tmp_path / "stem.%c.raw")], check=True)
    assert stems.shape == (song.channels, 30000, 2)
    for c in range(song.channels):
        expected = numpy.fromfile(tmp_path / f"stem.{c + 1:02}.raw", dtype="<i2").reshape(-1, 2)
        assert numpy.array_equal(stems[c], expected), f"channel {c + 1}"


@pytest.mark.parametrize("module", BUSY + [DEMO, THREE_SONGS], ids=lambda path: path.name)
def test_info_is_qelmin_render_info_json(module):
    expected = json.loads(subprocess.run([RENDER, "--info", "--json", str(module)], check=True,
                                         capture_output=True, text=True).stdout)
    assert qelmin.Module(str(module)).info == expected
    assert qelmin.Module(module.read_bytes()).info == {**expected, "file": None}


def reason_given(path):
    """qelmin-render's error line for `path`, without its name."""
    run = subprocess.run([RENDER, str(path), "-o", os.devnull], capture_output=True, text=True)
    assert run.returncode == 1
    return run.stderr.splitlines()[-1].removeprefix("qelmin-render: ")


def test_a_file_that_cannot_load_raises_load_error_with_the_programs_reason(tmp_path):
    text = tmp_path / "notes.txt"
    text.write_text("these are words, not a module\n")
    for path in (text, tmp_path / "missing.mod"):
        with pytest.raises(qelmin.LoadError) as raised:
            qelmin.Module(path)
        assert str(raised.value) == reason_given(path)
    with pytest.raises(qelmin.LoadError, match="empty song"):
        qelmin.Module(text.read_bytes())


@pytest.mark.parametrize("arguments", [
    {"subsong": 4}, {"subsong": 0}, {"start": "1:60"}, {"start": -1}, {"mute": (8,)}, {"separation": 101},
    {"loops": 0}, {"dtype": numpy.float64}, {"start": 10 ** 9},
])
def test_arguments_out_of_range_raise_value_error(arguments):
    song = qelmin.Module(DEMO)
    with pytest.raises(ValueError):
        song.render(**arguments)
    if not {"separation", "dtype"} & arguments.keys():  # the options events() takes
        with pytest.raises(ValueError):
            song.events(**arguments)


def test_threads_render_modules_at_once_as_one_after_another():
    songs = [qelmin.Module(path) for path in BUSY[:4]]
    alone = [song.render(200000) for song in songs]
    together = [None] * len(songs)

    def render(k):
        together[k] = songs[k].render(200000)

    threads = [threading.Thread(target=render, args=(k,)) for k in range(len(songs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for k, song in enumerate(songs):
        assert numpy.array_equal(together[k], alone[k])


def test_help_reads_the_docstrings():
    assert "NumPy" in qelmin.__doc__
    for documented in (qelmin.Module, qelmin.Module.render, qelmin.Module.stems, qelmin.Module.events,
                       qelmin.Module.info,
                       qelmin.LoadError, qelmin.library_version):
        assert documented.__doc__ and len(documented.__doc__) > 40
    assert qelmin.__version__ == qelmin.library_version()


def test_the_dataset_example_writes_each_modules_mix_stems_notes_and_facts(tmp_path):
    folder = tmp_path / "modules"
    folder.mkdir()
    for path in (DEMO, BUSY[1]):
        (folder / path.name).write_bytes(path.read_bytes())
    (folder / "broken.MOD").write_text("not a module\n")
    example = pathlib.Path(__file__).resolve().parent.parent / "examples" / "dataset.py"
    run = subprocess.run([sys.executable, str(example), str(folder), str(tmp_path / "out"), "0.5"],
                         capture_output=True, text=True)
    assert run.returncode == 1 and "broken.MOD" in run.stderr
    for path in (DEMO, BUSY[1]):
        song = qelmin.Module(path)
        written = tmp_path / "out" / path.stem
        assert numpy.array_equal(numpy.load(written / "mix.npy"), song.render(22050))
        assert numpy.array_equal(numpy.load(written / "stems.npy"), song.stems(22050))
        assert json.loads((written / "info.json").read_text())["title"] == song.info["title"]
        lines = (written / "events.jsonl").read_text().splitlines()
        assert [json.loads(line) for line in lines] == song.events(22050)
    assert not (tmp_path / "out" / "broken").exists()
