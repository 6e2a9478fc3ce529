"""The Python package gives a docx or odt conversion's content as bytes,
the package itself, byte for byte what twconv writes."""

import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from conftest import SAMPLES, twconv  # noqa: E402

kq_tw = pytest.importorskip("kq_tw")


@pytest.mark.parametrize("fmt", ["docx", "odt"])
def test_a_package_is_bytes_as_twconv_writes_them(fmt):
    assert fmt in kq_tw.FORMATS
    for sample in SAMPLES:
        result = kq_tw.convert(sample, fmt)
        assert result.ok, result.error
        assert isinstance(result.content, bytes)
        assert result.content == twconv("-t", fmt, "-o", "-", sample)
        assert result.chars_out == len(result.content)
