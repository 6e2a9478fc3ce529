"""What a source may be, and how each kind reaches the native layer."""

from __future__ import annotations

import io
import os
import stat
from typing import IO, Any, NamedTuple, Optional, Union

Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview, IO[bytes]]


# A stream is read this much at a time, up to its limit.
STREAM_CHUNK = 1 << 20


class Prepared(NamedTuple):
    kind: str            # "path", "fd" or "buffer"
    payload: object      # the path as bytes, the descriptor, or the buffer
    name: bytes          # how messages call the source (empty for the library's default)
    path: Optional[str]  # Result.path
    keep: object         # what must stay alive while the conversion runs

    @property
    def title(self) -> bytes:
        """A standalone page's title, as twconv gives it: the file's name."""
        return os.path.basename(os.fsencode(self.path)) if self.path else b""


def path_bytes(source: "os.PathLike[Any] | str | bytes") -> bytes:
    """A path as the file system takes it; ValueError, as open() raises it,
    for one holding a null byte."""
    encoded = os.fsencode(source)
    if b"\0" in encoded:
        raise ValueError("embedded null byte")
    return encoded


def prepare(source: Source, limit: int) -> Prepared:
    """Sorts a source into one of the native kinds.

    A path is opened by the library ("-" too is a file's name: standard
    input is sys.stdin.buffer); a bytes-like object is read in place; a
    binary file is read in place when it can be (a regular file through its
    descriptor, a BytesIO through its buffer), from its current position
    to its end, else read up to `limit` bytes and one more (the library
    refuses it then as over the limit).
    """
    if isinstance(source, (str, os.PathLike)):
        path = path_bytes(source)
        # A str, the usual source of a batch, is its own Result.path.
        shown = source if type(source) is str else os.fsdecode(path)
        if path == b"-":  # the library takes the path "-" for standard input
            return Prepared("path", b"./-", path, shown, None)
        return Prepared("path", path, b"", shown, None)
    if isinstance(source, (bytes, bytearray, memoryview)):
        return Prepared("buffer", source, b"", None, source)
    if hasattr(source, "read"):
        return _prepare_file(source, limit)
    raise TypeError(
        "source must be a path (str, bytes or os.PathLike), bytes, bytearray, memoryview "
        f"or a binary file object, not {type(source).__name__}")


def _prepare_file(file: IO[bytes], limit: int) -> Prepared:
    if isinstance(file, io.TextIOBase):
        raise TypeError("a file source must be opened in binary mode")
    name = getattr(file, "name", None)
    path = os.fsdecode(name) if isinstance(name, (str, bytes)) else None
    label = os.fsencode(path) if path else _unnamed_label(file, name)
    position = file.tell() if _seekable(file) else None
    if isinstance(file, io.BytesIO) and position is not None:
        view = file.getbuffer()[position:]
        return Prepared("buffer", view, label, path, view)
    if position == 0 and _regular_file(file):
        # The library reads the descriptor with pread from its start, so
        # the file's own position is left alone.
        return Prepared("fd", file.fileno(), label, path, file)
    data = _read_up_to(file, limit + 1)
    return Prepared("buffer", data, label, path, data)


def _unnamed_label(file: IO[bytes], name: object) -> bytes:
    """How messages call a file object without a path for its name: a file
    opened from a descriptor has that number for its name."""
    if type(name) is int:
        return f"fd {name}".encode()
    return f"<{type(file).__name__} object>".encode()


def _read_up_to(file: IO[bytes], size: int) -> bytearray:
    """The file's next `size` bytes, or all of them when fewer, read a chunk
    at a time: a stream that never ends costs no more than its limit."""
    data = bytearray()
    while len(data) < size:
        chunk = file.read(min(STREAM_CHUNK, size - len(data)))
        if not isinstance(chunk, (bytes, bytearray)):
            raise TypeError("a file source must be opened in binary mode")
        if not chunk:
            break
        data += chunk
    return data


def _seekable(file: IO[bytes]) -> bool:
    try:
        return bool(file.seekable())
    except (AttributeError, ValueError, OSError):
        return False


def _regular_file(file: IO[bytes]) -> bool:
    try:
        return stat.S_ISREG(os.fstat(file.fileno()).st_mode)
    except (AttributeError, ValueError, OSError, io.UnsupportedOperation):
        return False
