"""The result of one conversion, and the errors."""

from __future__ import annotations

import json
from typing import Any, Dict, Optional, Tuple, Union


class InputError(OSError):
    """A document that could not be read: missing, unreadable, a directory,
    a read error, or over a size limit. ``path`` (also ``filename``) names
    it, ``status`` says which ("input-error", "too-large", "format-limit")."""

    def __init__(self, message: str, path: Optional[str] = None, status: str = "input-error") -> None:
        super().__init__(message)
        self.strerror = message
        self.filename = path
        self.status = status

    def __str__(self) -> str:  # the message already names the input
        return self.strerror or ""

    @property
    def path(self) -> Optional[str]:
        return self.filename

    def __reduce__(self):  # keeps path and status across pickling
        return (type(self), (str(self), self.filename, self.status))


class NotTotalWordError(ValueError):
    """A source that is another type of file (an image, PDF, an archive, an
    executable...): not converted unless ``force=True``. ``path`` names it
    (None for bytes); the message says what type it was taken for."""

    def __init__(self, message: str, path: Optional[str] = None) -> None:
        super().__init__(message)
        self.path = path

    def __reduce__(self):  # keeps path across pickling
        return (type(self), (str(self), self.path))


class Result:
    """One converted document.

    ``content`` is the output (a str; bytes for docx and odt; None when the conversion failed, but
    for jsonl, whose record says what failed), ``metadata`` the document's
    metadata as a dict, ``bytes_in`` the bytes read, ``chars_out`` the
    characters written, ``path`` the source's path (None for bytes),
    ``ok`` whether it converted and ``error`` the one-line message when not.
    """

    __slots__ = ("format", "status", "error", "bytes_in", "chars_out", "path", "content",
                 "_metadata_json", "_metadata")

    def __init__(self, format: str, status: str, error: Optional[str], bytes_in: int, chars_out: int,
                 metadata_json: str, content: Optional[Union[str, bytes]], path: Optional[str]) -> None:
        self.format = format
        self.status = status
        self.error = error
        self.bytes_in = bytes_in
        self.chars_out = chars_out
        self.path = path
        self.content = content
        self._metadata_json = metadata_json
        self._metadata: Optional[Dict[str, Any]] = None

    @classmethod
    def _from_native(cls, format: str, native: Tuple[Any, ...], path: Optional[str]) -> "Result":
        status, error, bytes_in, chars_out, metadata_json, content = native
        return cls(format, status, error, bytes_in, chars_out, metadata_json, content, path)

    @property
    def ok(self) -> bool:
        return self.status == "ok"

    @property
    def metadata(self) -> Dict[str, Any]:
        """The fields of the JSON metadata (parsed on first use)."""
        if self._metadata is None:
            self._metadata = json.loads(self._metadata_json)
        return self._metadata

    def json(self) -> Any:
        """The parsed output of the json format (the document) or of jsonl
        (the record)."""
        if self.format not in ("json", "jsonl"):
            raise ValueError(f"json() needs the json or jsonl format, not {self.format}")
        if self.content is None:
            raise ValueError(f"no content: {self.error}")
        return json.loads(self.content)

    def raise_for_error(self) -> "Result":
        """Raises the error of a failed conversion (InputError,
        NotTotalWordError, or RuntimeError for an output error); returns the
        result otherwise."""
        if self.ok:
            return self
        if self.status == NOT_TOTALWORD:
            raise NotTotalWordError(self.error or self.status, self.path)
        if self.status in INPUT_STATUSES:
            raise InputError(self.error or self.status, self.path, self.status)
        raise RuntimeError(self.error or self.status)

    def __reduce__(self):
        return (Result, (self.format, self.status, self.error, self.bytes_in, self.chars_out,
                         self._metadata_json, self.content, self.path))

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Result):
            return NotImplemented
        return self.__reduce__()[1] == other.__reduce__()[1]

    __hash__ = None  # type: ignore[assignment]

    def __repr__(self) -> str:
        where = self.path if self.path is not None else "<memory>"
        if self.ok:
            return f"<Result {self.format} {where!r}: {self.bytes_in} bytes in, {self.chars_out} chars out>"
        return f"<Result {self.format} {where!r}: {self.status}: {self.error}>"


INPUT_STATUSES = frozenset({"input-error", "too-large", "format-limit"})
#: The status of a source that is another type of file.
NOT_TOTALWORD = "not-totalword"
