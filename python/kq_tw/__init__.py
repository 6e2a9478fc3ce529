"""kq_tw: TotalWord documents to text, HTML, Markdown, JSON or jsonl.

    >>> import kq_tw
    >>> print(kq_tw.convert("samples/letter.tw").content)

``convert`` converts one document, ``convert_all`` many on a pool of native
threads, ``blocks`` streams one document as its JSON blocks. Every call
releases the GIL while it converts. ``kq_tw.dask`` spreads a list of paths
over a Dask cluster.
"""

from __future__ import annotations

import collections
import collections.abc
import json
import os
from typing import Any, Deque, Dict, Iterable, Iterator, Optional, Union

from . import _native
from ._native import ModuleError
from ._result import INPUT_STATUSES, InputError, NotTotalWordError, Result
from ._options import make_options as _options
from ._sources import Source, prepare

__all__ = ["convert", "convert_all", "blocks", "Blocks", "Result", "InputError", "NotTotalWordError", "ModuleError",
           "FORMATS", "CODEPAGES", "MAX_JOBS", "module_version", "__version__"]
__version__ = "1.0.0"

ModuleError.__module__ = __name__
ModuleError.__doc__ = "The filter module (libkq_tw.so in the package folder) could not be loaded."

#: The format names ``format`` takes ("md" is an alias of "markdown"), as
#: the conversion library lists them.
FORMATS = _native.FORMATS
#: The code pages ``codepage`` takes for the bytes 0x80 to 0xFF.
CODEPAGES = _native.CODEPAGES
MAX_JOBS = _native.MAX_JOBS  # the most threads convert_all takes, as twconv -j


def convert(source: Source, format: str = "text", *, codepage: Union[int, str] = "auto", standalone: bool = False,
            commands: str = "drop", tables: bool = True, content: str = "text",
            max_bytes: Optional[int] = None, max_chars: Optional[int] = None,
            timeout: Optional[float] = None, title: Optional[str] = None, force: bool = False,
            hash: bool = True) -> Result:
    """Converts one document.

    ``source`` is a path (str or os.PathLike; "-" is a file of that name,
    standard input is sys.stdin.buffer), bytes, bytearray, memoryview (the
    document itself), or a binary file object (read in place when seekable,
    else read a chunk at a time up to ``max_bytes``).
    ``format`` is one of FORMATS; ``codepage`` 437, 850 or 1252 for the
    bytes 0x80 to 0xFF, or "auto" (guessed per document, the default); ``standalone`` makes HTML a whole page, its
    ``title`` by default the file's name;
    ``commands`` "drop" or "keep" the format's command lines in text, HTML
    and Markdown; ``tables`` False keeps tab-stop tables as paragraphs;
    ``content`` is the jsonl record's content, "text" or "markdown".
    Limits: ``max_bytes`` of input, ``max_chars`` of output (cut at a
    break), ``timeout`` in seconds (cut at a break). A source that is another
    type of file (an image, an archive, ...) is refused unless ``force``;
    ``hash`` False leaves the input's SHA-256 out of the metadata.

    Raises InputError for a document that cannot be read or is over a
    limit, NotTotalWordError (a ValueError) for another type of file,
    ValueError for a bad option value (or a path with a null byte),
    TypeError for an option of the wrong type, ModuleError when the module
    cannot be loaded.
    """
    options = _options(format, codepage, standalone, commands, tables, content, max_bytes, max_chars, timeout,
                       title, force, hash)
    prepared = prepare(source, options.max_bytes)
    native = _native.convert(prepared.kind, prepared.payload, prepared.name, prepared.title, options)
    return Result._from_native(options.format, native, prepared.path).raise_for_error()


def convert_all(sources: Iterable[Source], format: str = "text", *, jobs: Optional[int] = None,
                ordered: bool = True, on_error: str = "record", codepage: Union[int, str] = "auto",
                standalone: bool = False, commands: str = "drop", tables: bool = True,
                content: str = "text", max_bytes: Optional[int] = None,
                max_chars: Optional[int] = None, timeout: Optional[float] = None,
                title: Optional[str] = None, force: bool = False, hash: bool = True) -> Iterator[Result]:
    """Converts many documents on ``jobs`` native threads (default: the
    cores this process may use; at most MAX_JOBS, and no more than the
    sources when ``sources`` has a length), yielding one Result per source: in the
    order of ``sources`` when ``ordered``, else as they finish.

    A source that fails gives a Result with ``ok`` False and ``error`` set
    (``on_error="record"``), or raises its error when it is reached
    (``on_error="raise"``; the pool stops). ``sources`` is taken lazily,
    sixteen per thread ahead, and no thread starts another source while 64
    MiB of outputs wait to be yielded; the other arguments are those of
    convert().
    """
    if on_error not in ("record", "raise"):
        raise ValueError(f"on_error must be 'record' or 'raise', not {on_error!r}")
    if jobs is None:
        jobs = _available_cores()
    if not isinstance(jobs, int) or not 1 <= jobs <= MAX_JOBS:
        raise ValueError(f"jobs must be an int from 1 to {MAX_JOBS}, not {jobs!r}")
    options = _options(format, codepage, standalone, commands, tables, content, max_bytes, max_chars, timeout,
                       title, force, hash)
    count = len(sources) if isinstance(sources, collections.abc.Sized) else None
    return _convert_all(iter(sources), options, jobs, count, ordered, on_error == "raise", standalone)


def _available_cores() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def _convert_all(sources: Iterator[Source], options: "_native.Options", jobs: int, count: Optional[int],
                 ordered: bool, raise_errors: bool, titled: bool) -> Iterator[Result]:
    format = options.format
    limit = options.max_bytes
    pool = _native.Batch(options, jobs, ordered, count)
    window = 16 * jobs                    # sources submitted and not yet yielded, at most
    pending: Dict[int, Any] = {}          # index -> Prepared, until its result is yielded
    finished: Dict[int, Result] = {}      # done out of order, waiting for their turn
    submitted = 0
    taken = 0                             # results taken from the pool
    next_out = 0
    exhausted = False
    try:
        while True:
            batch = []
            while not exhausted and submitted - next_out < window:
                try:
                    source = next(sources)
                except StopIteration:
                    exhausted = True
                    break
                prepared = prepare(source, limit)
                pending[submitted] = prepared
                # Only a standalone page has a title.
                title = prepared.title if titled else b""
                batch.append((submitted, prepared.kind, prepared.payload, prepared.name, title))
                submitted += 1
            if batch:
                pool.submit(batch)
            if next_out == submitted:
                return
            # Half of what the pool holds at a time: the threads keep the
            # other half to work on meanwhile. The last results are let go
            # first: the pool counts them as yielded.
            done = native = result = None
            done = pool.take((submitted - taken) // 2)
            taken += len(done)
            for index, native in done:
                result = Result._from_native(format, native, pending[index].path)
                if ordered:
                    finished[index] = result
                else:
                    del pending[index]
                    next_out += 1
                    yield result.raise_for_error() if raise_errors else result
            while ordered and next_out in finished:
                result = finished.pop(next_out)
                del pending[next_out]
                next_out += 1
                yield result.raise_for_error() if raise_errors else result
    finally:
        pool.close()


class Blocks(Iterator[Dict[str, Any]]):
    """The blocks of one document as dicts, one at a time (see blocks()).

    After the last block ``metadata`` holds the document's metadata and
    ``result`` its Result (with no content). close() (or leaving a ``with``
    block) stops the conversion early.
    """

    def __init__(self, stream: "_native.BlockStream", path: Optional[str], keep: object) -> None:
        self._stream: Optional[_native.BlockStream] = stream
        self._path = path
        self._keep = keep  # a file object whose descriptor the conversion reads
        self._lines: Deque[str] = collections.deque()  # taken from the stream, not yet parsed
        self.result: Optional[Result] = None

    @property
    def metadata(self) -> Optional[Dict[str, Any]]:
        return self.result.metadata if self.result is not None else None

    def __iter__(self) -> "Blocks":
        return self

    def __next__(self) -> Dict[str, Any]:
        while True:
            while self._lines:
                block = json.loads(self._lines.popleft())
                if block.get("type") != "metadata":
                    return block
            if self._stream is None:
                raise StopIteration
            self._lines.extend(self._stream.take_lines())
            if not self._lines:
                self._finish()

    def _finish(self) -> None:
        native = self._stream.result()
        self._stream = None
        self._keep = None
        self.result = Result._from_native("blocks", native, self._path)
        self.result.content = None
        self.result.raise_for_error()

    def close(self) -> None:
        if self._stream is not None:
            self._stream.close()
            self._stream = None
            self._keep = None
        self._lines.clear()

    def __enter__(self) -> "Blocks":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()


def blocks(source: Source, *, codepage: Union[int, str] = "auto", max_bytes: Optional[int] = None,
           max_chars: Optional[int] = None, timeout: Optional[float] = None, force: bool = False,
           hash: bool = True) -> Blocks:
    """Streams one document as the blocks of its JSON model (dicts: layout,
    paragraph, page, command...), one at a time, in constant memory: the
    document is converted on a thread of its own that runs a few blocks
    ahead. The way to cut a large document into passages.

    The source and the options are those of convert(). Raises InputError
    (when the first block is asked for, or at the point the input failed),
    NotTotalWordError (when the first block is asked for), ValueError,
    ModuleError.
    """
    options = _options("json", codepage, False, "drop", True, "text", max_bytes, max_chars, timeout,
                       force=force, hash=hash)
    prepared = prepare(source, options.max_bytes)
    stream = _native.BlockStream(options, prepared.kind, prepared.payload, prepared.name)
    return Blocks(stream, prepared.path, prepared.keep)


def module_version() -> str:
    """The filter module's version string."""
    return _native.module_version()
