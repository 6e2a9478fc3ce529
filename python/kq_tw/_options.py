"""The conversion options of every call, their types checked here so that a
wrong one is a TypeError naming the option; the native layer checks values."""

from __future__ import annotations

import numbers
from typing import Optional, Union

from . import _native

# An option's name -> what it must be, as a message says it, and the check.
_KINDS = {
    "str": ("a str", lambda v: isinstance(v, str)),
    # An int and None too, as the options have always taken them.
    "bool": ("True or False", lambda v: v is None or isinstance(v, (bool, int))),
    "int": ("an int", lambda v: isinstance(v, int) and not isinstance(v, bool)),
    "seconds": ("a number of seconds", lambda v: isinstance(v, numbers.Real) and not isinstance(v, bool)),
    # Its value ("auto" or a known page) is the native layer's to check.
    "codepage": ('an int or "auto"', lambda v: isinstance(v, str) or (isinstance(v, int) and not isinstance(v, bool))),
}
_OPTIONS = {"format": "str", "codepage": "codepage", "standalone": "bool", "commands": "str", "tables": "bool",
            "content": "str", "title": "str", "max_bytes": "int", "max_chars": "int", "timeout": "seconds",
            "force": "bool", "hash": "bool"}
# May be None: no limit of their own, no title of its own.
_OPTIONAL = {"title", "max_bytes", "max_chars", "timeout"}
# The native layer takes these as unsigned 64-bit counts.
_COUNT_LIMITS = {"max_bytes": "from 1 to 4 GiB", "max_chars": "at least 1"}


def check_type(name: str, value: object, kind: str, optional: bool = False) -> None:
    what, fits = _KINDS[kind]
    if value is None and optional:
        return
    if not fits(value):
        also = " or None" if optional else ""
        raise TypeError(f"{name} must be {what}{also}, not {type(value).__name__} {value!r}")


def make_options(format: str, codepage: Union[int, str], standalone: bool, commands: str, tables: bool,
                 content: str, max_bytes: Optional[int], max_chars: Optional[int], timeout: Optional[float],
                 title: Optional[str] = None, force: bool = False, hash: bool = True) -> "_native.Options":
    values = dict(format=format, codepage=codepage, standalone=standalone, commands=commands, tables=tables,
                  content=content, max_bytes=max_bytes, max_chars=max_chars, timeout=timeout, title=title,
                  force=force, hash=hash)
    for name, kind in _OPTIONS.items():
        check_type(name, values[name], kind, name in _OPTIONAL)
    for name, rule in _COUNT_LIMITS.items():
        if values[name] is not None and not 1 <= values[name] < 1 << 64:
            raise ValueError(f"{name} must be {rule}, not {values[name]}")
    values["title"] = title or ""
    values["standalone"] = bool(standalone)
    values["tables"] = bool(tables)
    values["force"] = bool(force)
    values["hash"] = bool(hash)
    return _native.Options(**values)
