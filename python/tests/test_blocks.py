"""blocks() streams a document as the json format's blocks, one at a time,
in constant memory."""

from __future__ import annotations

import json
import subprocess
import sys

import pytest

import kq_tw
from support import SAMPLES, generate_documents, twgen

MEMORY_LIMIT_KIB = 64 * 1024


def test_blocks_are_the_json_format_s_blocks(tmp_path):
    sources = SAMPLES + generate_documents(tmp_path, 10, "64K")
    for source in sources:
        stream = kq_tw.blocks(source)
        blocks = list(stream)
        document = kq_tw.convert(source, "json")
        assert blocks == document.json()["blocks"], source
        assert stream.metadata == document.metadata
        assert stream.result.ok and stream.result.bytes_in == source.stat().st_size


def test_blocks_of_every_kind_of_source():
    want = list(kq_tw.blocks(SAMPLES[1]))
    data = SAMPLES[1].read_bytes()
    with open(SAMPLES[1], "rb") as file:
        assert list(kq_tw.blocks(file)) == want
    for source in (data, bytearray(data), memoryview(data)):
        assert list(kq_tw.blocks(source)) == want


def test_missing_file_raises_input_error_on_the_first_block(tmp_path):
    stream = kq_tw.blocks(tmp_path / "missing.tw")
    with pytest.raises(kq_tw.InputError) as raised:
        next(stream)
    assert raised.value.path == str(tmp_path / "missing.tw")
    assert list(stream) == []


def test_stopping_early_ends_the_conversion(tmp_path):
    big = twgen(tmp_path / "big.tw", "16M", 5)
    with kq_tw.blocks(big) as stream:
        first = [next(stream) for _ in range(3)]
    assert len(first) == 3
    assert list(stream) == []
    abandoned = kq_tw.blocks(big)
    next(abandoned)
    del abandoned  # its thread is stopped and joined


def test_bad_option_raises_value_error():
    with pytest.raises(ValueError):
        kq_tw.blocks(SAMPLES[0], codepage=1)


def test_a_256_mib_document_streams_in_under_64_mib(tmp_path):
    big = twgen(tmp_path / "big.tw", "256M", 11)
    script = """
import json, resource, sys, kq_tw
paragraphs = 0
stream = kq_tw.blocks(sys.argv[1])
for block in stream:
    paragraphs += block["type"] == "paragraph"
print(json.dumps({"paragraphs": paragraphs, "bytes_in": stream.result.bytes_in,
                  "peak_kib": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}))
"""
    run = subprocess.run([sys.executable, "-c", script, str(big)], capture_output=True, text=True, timeout=240)
    assert run.returncode == 0, run.stderr
    report = json.loads(run.stdout)
    print(f"\nblocks over 256 MiB: peak RSS {report['peak_kib'] / 1024:.1f} MiB, {report['paragraphs']} paragraphs")
    assert report["bytes_in"] == big.stat().st_size
    assert report["paragraphs"] > 100_000
    assert report["peak_kib"] < MEMORY_LIMIT_KIB
