"""What kq_tw takes for a path and how it reads a stream, in every entry
point: convert, convert_all, blocks and the Dask layer."""

from __future__ import annotations

import os
import pathlib
import subprocess
import sys
import threading

import pytest

import kq_tw
from support import SAMPLES


class BytesPath:
    """An os.PathLike whose path is bytes."""

    def __init__(self, path: bytes) -> None:
        self.path = path

    def __fspath__(self) -> bytes:
        return self.path


def through_convert(path, **options):
    return kq_tw.convert(path, **options)


def through_convert_all(path, **options):
    return next(kq_tw.convert_all([path], on_error="raise", **options))


def through_blocks(path, **options):
    with kq_tw.blocks(path, **options) as stream:
        list(stream)
        return stream.result


def through_dask(path, **options):
    dask = pytest.importorskip("dask")
    import kq_tw.dask
    options.pop("format", None)  # the records are jsonl
    with dask.config.set(scheduler="sync"):
        record = kq_tw.dask.convert_bag([path], npartitions=1, **options).compute()[0]
    if record["status"] != "ok":
        raise kq_tw.InputError(record["error"], record["path"], record["status"])
    return record


ENTRY_POINTS = [through_convert, through_convert_all, through_blocks, through_dask]
ENTRY_IDS = [e.__name__[8:] for e in ENTRY_POINTS]

# A name that is not UTF-8: the str os.fsdecode makes of it has a surrogate escape.
UNDECODABLE = b"caf\xe9.tw"


def path_kinds(folder: pathlib.Path):
    raw = os.fsencode(folder) + b"/" + UNDECODABLE
    return {"str-surrogate": os.fsdecode(raw), "pathlike-bytes": BytesPath(raw),
            "pathlike-surrogate": pathlib.Path(os.fsdecode(raw)), "bytes": raw}


@pytest.mark.parametrize("kind", ["str-surrogate", "pathlike-bytes", "pathlike-surrogate", "bytes"])
@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=ENTRY_IDS)
def test_every_path_fsencode_takes_converts(entry, kind, tmp_path):
    if kind == "bytes" and entry is not through_dask:
        pytest.skip("bytes are the document itself, not its path")
    (tmp_path / os.fsdecode(UNDECODABLE)).write_bytes(SAMPLES[0].read_bytes())
    path = path_kinds(tmp_path)[kind]
    result = entry(path, format="jsonl") if entry is not through_blocks else entry(path)
    bytes_in = result["bytes_in"] if isinstance(result, dict) else result.bytes_in
    assert bytes_in == SAMPLES[0].stat().st_size


@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=ENTRY_IDS)
def test_standalone_title_of_an_undecodable_name(entry, tmp_path):
    if entry in (through_blocks, through_dask):
        pytest.skip("no standalone page")
    (tmp_path / os.fsdecode(UNDECODABLE)).write_bytes(SAMPLES[0].read_bytes())
    result = entry(path_kinds(tmp_path)["str-surrogate"], format="html", standalone=True)
    assert "<title>caf" in result.content


@pytest.mark.parametrize("path", ["a.tw\0anything", b"a.tw\0".decode(), pathlib.Path("a.tw\0x"),
                                  BytesPath(b"a.tw\0x")], ids=repr)
@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=ENTRY_IDS)
def test_embedded_null_byte_is_refused_as_open_refuses_it(entry, path, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "a.tw").write_bytes(SAMPLES[0].read_bytes())
    with pytest.raises(ValueError, match="embedded null byte"):
        entry(path)


@pytest.mark.parametrize("entry", ENTRY_POINTS, ids=ENTRY_IDS)
def test_dash_is_a_file_name_not_standard_input(entry, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "-").write_bytes(SAMPLES[0].read_bytes())
    read_end, write_end = os.pipe()
    os.write(write_end, b"standard input")
    os.close(write_end)
    saved = os.dup(0)
    os.dup2(read_end, 0)
    try:
        result = entry("-", format="jsonl") if entry is not through_blocks else entry("-")
    finally:
        os.dup2(saved, 0)
        os.close(saved)
        os.close(read_end)
    bytes_in = result["bytes_in"] if isinstance(result, dict) else result.bytes_in
    assert bytes_in == SAMPLES[0].stat().st_size
    if isinstance(result, dict):
        assert result["path"] == "-"
    else:
        assert result.path == "-"


def test_a_missing_dash_names_itself(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(kq_tw.InputError) as raised:
        kq_tw.convert("-")
    assert raised.value.path == "-" and str(raised.value).startswith("-: ")


LIMIT = 1 << 20


def feed(write_end: int, total: int, written: list) -> None:
    """Writes `total` bytes into a pipe, counting them, until the reader goes."""
    chunk = b"\0" * 65536
    try:
        while written[0] < total:
            written[0] += os.write(write_end, chunk[:total - written[0]])
    except BrokenPipeError:
        pass
    finally:
        os.close(write_end)


@pytest.mark.parametrize("entry", [through_convert, through_convert_all, through_blocks],
                         ids=["convert", "convert_all", "blocks"])
def test_a_stream_is_read_only_up_to_max_bytes_and_named(entry):
    read_end, write_end = os.pipe()
    total = 64 * LIMIT
    written = [0]
    writer = threading.Thread(target=feed, args=(write_end, total, written))
    writer.start()
    stream = os.fdopen(read_end, "rb")
    try:
        with pytest.raises(kq_tw.InputError) as raised:
            entry(stream, max_bytes=LIMIT)
    finally:
        stream.close()
        writer.join()
    assert raised.value.status == "too-large"
    assert str(raised.value).startswith(f"fd {read_end}: "), "named by its descriptor, not 'memory'"
    assert written[0] < 4 * LIMIT, "the stream was read past its limit"


class Reader:
    """A stream with no name: read() only."""

    def __init__(self, size: int) -> None:
        self.left = size

    def read(self, size: int = -1) -> bytes:
        size = self.left if size < 0 else min(size, self.left)
        self.left -= size
        return b"\0" * size


def test_a_stream_without_a_name_is_named_by_its_type():
    with pytest.raises(kq_tw.InputError) as raised:
        kq_tw.convert(Reader(4 * LIMIT), max_bytes=LIMIT)
    assert str(raised.value).startswith("<Reader object>: ")
    assert raised.value.status == "too-large"


ENDLESS = """
import resource, sys, kq_tw
resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
try:
    kq_tw.convert(open("/dev/zero", "rb"), max_bytes=1 << 20)
except kq_tw.InputError as error:
    print(error.status, error)
"""


def test_an_endless_stream_stops_at_its_limit():
    # Under a 1 GiB address space: a stream read whole ends in MemoryError.
    run = subprocess.run([sys.executable, "-c", ENDLESS], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("too-large /dev/zero: ")
