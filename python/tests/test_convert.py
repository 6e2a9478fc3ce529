"""kq_tw.convert over every kind of source and every format gives what
twconv gives for the same document and options; its errors."""

from __future__ import annotations

import functools
import io
import json
import os
import pathlib
import pickle
import shutil
import subprocess
import sys

import pytest

import kq_tw
from support import SAMPLES, jsonl_records, twconv, twconv_text, twgen, without_timing

# (convert() keyword arguments, the same for twconv)
FORMATS = {
    "text": ({"format": "text"}, ["-t", "text"]),
    "text-keep": ({"format": "text", "commands": "keep"}, ["-t", "text", "--commands", "keep"]),
    "html": ({"format": "html"}, ["-t", "html"]),
    "html-standalone": ({"format": "html", "standalone": True}, ["-t", "html", "-s"]),
    "html-no-tables": ({"format": "html", "tables": False}, ["-t", "html", "--no-tables"]),
    "markdown": ({"format": "markdown"}, ["-t", "markdown"]),
    "md-no-tables": ({"format": "md", "tables": False}, ["-t", "md", "--no-tables"]),
    "json": ({"format": "json"}, ["-t", "json"]),
    "jsonl": ({"format": "jsonl"}, ["-t", "jsonl", "-q"]),
    "jsonl-markdown": ({"format": "jsonl", "content": "markdown"}, ["-t", "jsonl", "--content", "markdown", "-q"]),
    "raw": ({"format": "raw"}, ["-t", "raw"]),
    "text-850": ({"format": "text", "codepage": 850}, ["-t", "text", "--codepage", "850"]),
}
# Formats whose output names the input: compared for sources that have a path.
NAMED = {"html-standalone", "jsonl", "jsonl-markdown"}


@functools.lru_cache(maxsize=None)
def expected(sample: pathlib.Path, name: str) -> str:
    return twconv_text(*FORMATS[name][1], str(sample))


def as_path(p):
    return str(p)


def as_pathlike(p):
    return pathlib.Path(p)


def as_bytes(p):
    return p.read_bytes()


def as_bytearray(p):
    return bytearray(p.read_bytes())


def as_memoryview(p):
    return memoryview(p.read_bytes())


def as_bytesio(p):
    return io.BytesIO(p.read_bytes())


def as_file(p):
    return open(p, "rb")


def as_pipe(p):
    """A file object that cannot seek: read first, then converted."""
    read_end, write_end = os.pipe()
    data = p.read_bytes()
    assert len(data) < 65536, "the sample must fit the pipe's buffer"
    os.write(write_end, data)
    os.close(write_end)
    return os.fdopen(read_end, "rb")


KINDS = [as_path, as_pathlike, as_bytes, as_bytearray, as_memoryview, as_bytesio, as_file, as_pipe]
HAS_PATH = {as_path, as_pathlike, as_file}


@pytest.mark.parametrize("sample", SAMPLES, ids=lambda p: p.stem)
@pytest.mark.parametrize("name", FORMATS)
@pytest.mark.parametrize("kind", KINDS, ids=lambda k: k.__name__[3:])
def test_output_equals_twconv(sample, name, kind):
    if name in NAMED and kind not in HAS_PATH:
        pytest.skip("the output names the input, which has no path")
    source = kind(sample)
    try:
        result = kq_tw.convert(source, **FORMATS[name][0])
    finally:
        if hasattr(source, "close"):
            source.close()
    want = expected(sample, name)
    if name.startswith("jsonl"):
        assert without_timing(result.json()) == without_timing(jsonl_records(want)[0])
    else:
        assert result.content == want
    assert result.ok and result.error is None and result.status == "ok"
    assert result.bytes_in == sample.stat().st_size
    assert result.path == (str(sample) if kind in HAS_PATH else None)


@pytest.mark.parametrize("sample", SAMPLES, ids=lambda p: p.stem)
def test_metadata_equals_twconv_s(sample):
    want = json.loads(twconv_text("--metadata", str(sample)))
    assert want.pop("path") == str(sample)  # twconv's line names its input
    for format in ("text", "html", "markdown", "json", "jsonl", "raw"):
        assert kq_tw.convert(sample, format).metadata == want, format
    assert kq_tw.convert(sample, "jsonl").json()["metadata"] == want
    text = kq_tw.convert(sample)
    assert text.chars_out == len(text.content)
    assert text.bytes_in == want["bytes_in"] == sample.stat().st_size


def test_file_object_is_read_from_its_position():
    data = SAMPLES[0].read_bytes()
    want = kq_tw.convert(data).content
    with open(SAMPLES[0], "rb") as file:
        file.seek(0)
        assert kq_tw.convert(file).content == want
    padded = io.BytesIO(b"#" * 100 + data)
    padded.seek(100)
    assert kq_tw.convert(padded).content == want
    with open(SAMPLES[0], "rb") as file:
        file.read(0)
        file.seek(0)
        assert file.tell() == 0
        kq_tw.convert(file)
        assert file.tell() == 0, "a file read in place keeps its position"


def test_result_pickles_with_every_field():
    result = kq_tw.convert(SAMPLES[0], "json")
    copy = pickle.loads(pickle.dumps(result))
    assert copy == result
    for field in ("content", "metadata", "bytes_in", "chars_out", "path", "ok", "error", "status"):
        assert getattr(copy, field) == getattr(result, field), field
    assert copy.json() == result.json()
    failed = next(kq_tw.convert_all(["missing.tw"]))
    assert pickle.loads(pickle.dumps(failed)) == failed


def test_json_is_only_for_json_formats():
    with pytest.raises(ValueError):
        kq_tw.convert(SAMPLES[0]).json()


def test_missing_file_raises_input_error_with_its_path(tmp_path):
    missing = tmp_path / "missing.tw"
    with pytest.raises(kq_tw.InputError) as raised:
        kq_tw.convert(missing)
    assert isinstance(raised.value, OSError)
    assert raised.value.path == str(missing) and raised.value.filename == str(missing)
    assert str(missing) in str(raised.value)
    assert raised.value.status == "input-error"
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (copy.path, copy.status, str(copy)) == (raised.value.path, "input-error", str(raised.value))


def test_directory_is_an_input_error(tmp_path):
    with pytest.raises(kq_tw.InputError):
        kq_tw.convert(tmp_path)


def test_input_over_max_bytes_is_an_input_error():
    with pytest.raises(kq_tw.InputError) as raised:
        kq_tw.convert(SAMPLES[0], max_bytes=100)
    assert raised.value.status == "too-large"


def test_max_chars_cuts_at_a_break_and_says_so():
    whole = kq_tw.convert(SAMPLES[1])
    cut = kq_tw.convert(SAMPLES[1], max_chars=100)
    assert 100 <= cut.chars_out < whole.chars_out
    assert whole.content.startswith(cut.content)
    assert cut.metadata["text_end"] == "max-chars" and whole.metadata["text_end"] != "max-chars"


@pytest.mark.parametrize("arguments", [
    {"format": "pdf"}, {"format": ""}, {"format": "blocks"}, {"codepage": 1251}, {"commands": "hide"},
    {"content": "html"}, {"max_bytes": 0}, {"max_bytes": 1 << 40}, {"max_chars": 0},
    {"timeout": 0}, {"timeout": -1.0}, {"timeout": float("nan")},
    # The rules twconv follows: standalone only with html, tables=False only
    # where tables apply, a content other than text only with jsonl.
    {"format": "markdown", "standalone": True}, {"tables": False}, {"format": "raw", "tables": False},
    {"format": "jsonl", "tables": False}, {"format": "html", "content": "markdown"},
], ids=repr)
def test_bad_option_raises_value_error(arguments):
    with pytest.raises(ValueError):
        kq_tw.convert(SAMPLES[0], **arguments)


@pytest.mark.parametrize("arguments", [
    {"format": "html", "standalone": True, "tables": False}, {"format": "md", "tables": False},
    {"format": "jsonl", "content": "markdown", "tables": False}, {"codepage": 1252},
], ids=repr)
def test_options_twconv_takes_are_taken(arguments):
    assert kq_tw.convert(SAMPLES[0], **arguments).ok


def test_every_format_and_code_page_listed_converts():
    for format in kq_tw.FORMATS:
        for codepage in kq_tw.CODEPAGES:
            assert kq_tw.convert(SAMPLES[0], format, codepage=codepage).ok, (format, codepage)


@pytest.mark.parametrize("source", [42, None, ["a.tw"], io.StringIO("text")], ids=repr)
def test_bad_source_raises_type_error(source):
    with pytest.raises(TypeError):
        kq_tw.convert(source)


def test_strided_memoryview_is_refused():
    with pytest.raises(BufferError):
        kq_tw.convert(memoryview(SAMPLES[0].read_bytes())[::2])


def test_bytearray_cannot_change_while_converted():
    data = bytearray(SAMPLES[0].read_bytes())
    blocks = kq_tw.blocks(data)
    with pytest.raises(BufferError):
        data.extend(b"more")
    assert len(list(blocks)) > 0
    data.extend(b"more")


def test_module_error_when_the_module_is_missing(tmp_path):
    package = pathlib.Path(kq_tw.__file__).parent


def test_module_error_when_the_module_is_missing(tmp_path):
    package = pathlib.Path(kq_tw.__file__).parent
    copy = tmp_path / "kq_tw"
    shutil.copytree(package, copy, ignore=shutil.ignore_patterns("libkq_tw.so", "__pycache__"))
    script = ("import kq_tw\n"
              "try:\n    kq_tw.convert(b'')\n"
              "except kq_tw.ModuleError as e:\n    print('ModuleError', isinstance(e, RuntimeError), e)\n")
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                         env={**os.environ, "PYTHONPATH": str(tmp_path)})
    assert run.returncode == 0, run.stderr
    assert run.stdout.startswith("ModuleError True ") and "libkq_tw.so" in run.stdout


def run_cli(*args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "kq_tw", *args], capture_output=True, timeout=60)


def test_command_line_prints_twconv_outputs():
    paths = [str(p) for p in SAMPLES]
    for option in (["-t", "text"], ["-t", "html"], ["-t", "json"]):
        run = run_cli(*option, *paths)
        assert run.returncode == 0, run.stderr
        assert run.stdout == b"".join(twconv(*option, p).stdout for p in paths)


def test_command_line_jsonl_records_are_twconv_s():
    paths = [str(p) for p in SAMPLES]
    run = run_cli("-t", "jsonl", *paths)
    assert run.returncode == 0, run.stderr
    want = jsonl_records(twconv("-t", "jsonl", "-q", *paths).stdout.decode())
    got = jsonl_records(run.stdout.decode())
    assert [without_timing(r) for r in got] == [without_timing(r) for r in want]


def test_command_line_exit_codes(tmp_path):
    run = run_cli(str(SAMPLES[0]), str(tmp_path / "missing.tw"))
    assert run.returncode == 1
    assert run.stdout == twconv(str(SAMPLES[0])).stdout
    assert run.stderr.decode().count("\n") == 1 and "missing.tw" in run.stderr.decode()
    assert run_cli("-t", "pdf", str(SAMPLES[0])).returncode == 2
    assert run_cli().returncode == 2
    help_run = run_cli("--help")
    assert help_run.returncode == 0 and b"-t" in help_run.stdout


def test_stubs_name_what_the_extension_has():
    import ast
    from kq_tw import _native
    stubs = pathlib.Path(_native.__file__).parent / "_native.pyi"
    tree = ast.parse(stubs.read_text())
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            assert hasattr(_native, node.name), node.name
        if isinstance(node, ast.ClassDef):
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    assert hasattr(getattr(_native, node.name), member.name), f"{node.name}.{member.name}"


# (option, a value of a wrong type or range, the error, words its message must hold)
BAD_OPTIONS = [
    ("max_bytes", -1, ValueError, "max_bytes must be from 1 to 4 GiB"),
    ("max_bytes", "1M", TypeError, "max_bytes must be an int or None"),
    ("max_chars", -5, ValueError, "max_chars must be at least 1"),
    ("max_chars", 1.5, TypeError, "max_chars must be an int or None"),
    ("codepage", b"437", TypeError, "codepage must be an int or \"auto\""),
    ("codepage", None, TypeError, "codepage must be an int or \"auto\""),
    ("format", None, TypeError, "format must be a str"),
    ("commands", 0, TypeError, "commands must be a str"),
    ("content", b"text", TypeError, "content must be a str"),
    ("title", 5, TypeError, "title must be a str or None"),
    ("timeout", "5", TypeError, "timeout must be a number of seconds or None"),
    ("standalone", "yes", TypeError, "standalone must be True or False"),
    ("tables", "no", TypeError, "tables must be True or False"),
]


@pytest.mark.parametrize("call", ["convert", "convert_all", "blocks"])
@pytest.mark.parametrize("option, value, error, words", BAD_OPTIONS, ids=lambda v: repr(v)[:20])
def test_bad_option_type_or_range_names_the_option(call, option, value, error, words):
    if call == "blocks" and option not in ("max_bytes", "max_chars", "codepage", "timeout"):
        pytest.skip("blocks takes no such option")
    with pytest.raises(error) as raised:
        if call == "convert":
            kq_tw.convert(SAMPLES[0], **{option: value})
        elif call == "convert_all":
            kq_tw.convert_all([SAMPLES[0]], **{option: value})
        else:
            kq_tw.blocks(SAMPLES[0], **{option: value})
    assert words in str(raised.value)
    assert "incompatible" not in str(raised.value) and "_native" not in str(raised.value)


def run_cli_into(stdout, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, "-m", "kq_tw", *args], stdout=stdout, stderr=subprocess.PIPE,
                          timeout=60)


def closed_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


# How standard output fails, and what the one line says after "kq_tw: standard output: cannot write: ".
OUTPUT_FAILURES = {
    "full": (lambda: os.open("/dev/full", os.O_WRONLY), "No space left on device"),
    "closed-pipe": (closed_pipe, "Broken pipe"),
    "closed": (lambda: None, "Bad file descriptor"),
}


@pytest.mark.parametrize("failure", OUTPUT_FAILURES)
def test_command_line_output_error_is_exit_3_with_one_line(failure):
    make, reason = OUTPUT_FAILURES[failure]
    fd = make()
    try:
        if fd is None:  # standard output closed altogether
            run = subprocess.run([sys.executable, "-m", "kq_tw", str(SAMPLES[1])], stderr=subprocess.PIPE,
                                 timeout=60, preexec_fn=lambda: os.close(1))
        else:
            run = run_cli_into(fd, str(SAMPLES[1]), str(SAMPLES[0]))
    finally:
        if fd is not None:
            os.close(fd)
    assert run.returncode == 3, run.stderr
    assert run.stderr.decode() == f"kq_tw: standard output: cannot write: {reason}\n"


PNG = bytes([0x89]) + b"PNG\r\n\x1a\n" + bytes([0, 0, 0, 13]) + b"IHDR" + bytes(13)


def test_another_type_of_file_raises_not_totalword_unless_forced(tmp_path):
    picture = tmp_path / "picture.png"
    picture.write_bytes(PNG)
    with pytest.raises(kq_tw.NotTotalWordError) as raised:
        kq_tw.convert(picture)
    assert isinstance(raised.value, ValueError)
    assert raised.value.path == str(picture)
    assert str(raised.value).startswith(f"{picture}: not a TotalWord document (PNG image data")
    assert kq_tw.convert(picture, force=True).ok
    [record] = kq_tw.convert_all([str(picture)], "jsonl")
    assert record.status == "not-totalword"
    assert record.json()["type"].startswith("PNG image data")


@pytest.mark.parametrize("codepage, reported, detected", [("auto", 1252, True), (437, 437, False)])
def test_codepage_is_guessed_unless_given(codepage, reported, detected):
    document = b"caf\xe9 cr\xe8me d\xe9j\xe0 \xe9t\xe9\x14\r\n+++LIFETREE\r\n"
    metadata = kq_tw.convert(document, "json", codepage=codepage).json()["metadata"]
    assert (metadata["codepage"], metadata["codepage_detected"]) == (reported, detected)
    assert len(metadata["sha256"]) == 64
    assert kq_tw.convert(document, "json", hash=False).json()["metadata"]["sha256"] is None


@pytest.mark.parametrize("codepage, error", [("dos", ValueError), (0, ValueError), (-1, ValueError),
                                             (True, TypeError), (437.0, TypeError)])
def test_a_codepage_that_is_neither_a_known_number_nor_auto_is_refused(codepage, error):
    with pytest.raises(error):
        kq_tw.convert(b"", codepage=codepage)


@pytest.fixture(scope="module")
def large_documents(tmp_path_factory):
    """Documents whose outputs are past 64 KiB: made str with the GIL released."""
    folder = tmp_path_factory.mktemp("large")
    return [twgen(folder / f"{mix}.tw", "256K", seed, mix)
            for seed, mix in enumerate(("default", "prose", "plain", "tables"), start=1)]


@pytest.mark.parametrize("codepage", kq_tw.CODEPAGES)
@pytest.mark.parametrize("fmt", ["text", "html", "markdown", "json"])
def test_large_outputs_equal_twconv(large_documents, fmt, codepage):
    for document in large_documents:
        want = twconv("-t", fmt, "--codepage", str(codepage), str(document)).stdout.decode("utf-8")
        assert len(want.encode("utf-8")) >= 64 * 1024
        assert kq_tw.convert(document, fmt, codepage=codepage).content == want
    # The same through the pool, which makes its strs on the consuming thread.
    got = [r.content for r in kq_tw.convert_all(large_documents, fmt, jobs=2, codepage=codepage)]
    assert got == [twconv("-t", fmt, "--codepage", str(codepage), str(d)).stdout.decode("utf-8")
                   for d in large_documents]
