"""What a source may be, and how each kind reaches the native layer."""

from __future__ import annotations

import io
import os
import stat
from typing import IO, NamedTuple, Optional, Union

Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview, IO[bytes]]


class Prepared(NamedTuple):
    kind: str            # "path", "fd" or "buffer"
    payload: object      # the path as bytes, the descriptor, or the buffer
    name: str            # how messages call the source ("" for the library's default)
    path: Optional[str]  # Result.path
    keep: object         # what must stay alive while the conversion runs

    @property
    def title(self) -> str:
        """A standalone page's title, as twconv gives it: the file's name."""
        return os.path.basename(self.path) if self.path else ""


def prepare(source: Source) -> Prepared:
    """Sorts a source into one of the native kinds.

    A path is opened by the library; a bytes-like object is read in place; a
    binary file is read in place when it can be (a regular file through its
    descriptor, a BytesIO through its buffer), from its current position
    to its end, else its remaining bytes are read first.
    """
    if type(source) is str:  # the usual source of a batch, taken first
        return Prepared("path", os.fsencode(source), "", source, None)
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        return Prepared("path", os.fsencode(path), "", os.fsdecode(path), None)
    if isinstance(source, (bytes, bytearray, memoryview)):
        return Prepared("buffer", source, "", None, source)
    if hasattr(source, "read"):
        return _prepare_file(source)
    raise TypeError(
        "source must be a path (str or os.PathLike), bytes, bytearray, memoryview "
        f"or a binary file object, not {type(source).__name__}")


def _prepare_file(file: IO[bytes]) -> Prepared:
    if isinstance(file, io.TextIOBase):
        raise TypeError("a file source must be opened in binary mode")
    name = getattr(file, "name", None)
    path = os.fsdecode(name) if isinstance(name, (str, bytes)) else None
    label = path or ""
    position = file.tell() if _seekable(file) else None
    if isinstance(file, io.BytesIO) and position is not None:
        view = file.getbuffer()[position:]
        return Prepared("buffer", view, label, path, view)
    if position == 0 and _regular_file(file):
        # The library reads the descriptor with pread from its start, so
        # the file's own position is left alone.
        return Prepared("fd", file.fileno(), label, path, file)
    data = file.read()
    if not isinstance(data, (bytes, bytearray)):
        raise TypeError("a file source must be opened in binary mode")
    return Prepared("buffer", data, label, path, data)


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
