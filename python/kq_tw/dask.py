"""kq_tw on a Dask cluster: a list of paths becomes a bag of jsonl records.

Each partition is a list of paths that one task converts on the worker that
runs it, so the workers must see the same paths (shared storage). A
document that fails becomes a record with its status and error, never a
failed task. With a ``distributed.Client`` in the process, the bags
compute on its cluster; without one, on local threads.

    >>> from dask.distributed import Client
    >>> import kq_tw.dask
    >>> client = Client("tcp://scheduler:8786")
    >>> bag = kq_tw.dask.convert_bag(paths, partition_size=500)
    >>> failed = bag.filter(lambda r: r["status"] != "ok").compute()
"""

from __future__ import annotations

import json
import os
import tempfile
from typing import Any, Dict, Iterable, List, Optional, Union

import dask
import dask.bag as db

import kq_tw
from kq_tw import _native

__all__ = ["convert_bag", "to_jsonl"]

PathLike = Union[str, "os.PathLike[str]"]


def _record_options(format: str, codepage: Union[int, str], commands: str, tables: bool, max_bytes: Optional[int],
                    max_chars: Optional[int], timeout: Optional[float]) -> Dict[str, Any]:
    """The convert() arguments of a jsonl record whose content is `format`,
    checked here, on the client, before any task runs."""
    arguments = dict(format="jsonl", content=format, codepage=codepage, commands=commands, tables=tables,
                     max_bytes=max_bytes, max_chars=max_chars, timeout=timeout)
    _native.Options(**arguments)
    return arguments


def _partition_lines(paths: List[str], arguments: Dict[str, Any], jobs: int) -> List[str]:
    """The jsonl record lines of one partition's documents, in its order."""
    # A jsonl Result's content is its record, for a failed document too.
    return [result.content.rstrip("\n") for result in kq_tw.convert_all(paths, jobs=jobs, **arguments)]


def _lines_bag(paths: Iterable[PathLike], arguments: Dict[str, Any], npartitions: Optional[int],
               partition_size: Optional[int], jobs: int) -> db.Bag:
    if jobs < 1:
        raise ValueError("jobs must be at least 1")
    paths = [os.fsdecode(os.fspath(p)) for p in paths]
    bag = db.from_sequence(paths, npartitions=npartitions, partition_size=partition_size)
    return bag.map_partitions(_partition_lines, arguments, jobs)


def convert_bag(paths: Iterable[PathLike], format: str = "text", *, npartitions: Optional[int] = None,
                partition_size: Optional[int] = None, jobs: int = 1, codepage: Union[int, str] = "auto",
                commands: str = "drop", tables: bool = True, max_bytes: Optional[int] = None,
                max_chars: Optional[int] = None, timeout: Optional[float] = None) -> db.Bag:
    """A bag with one jsonl record (a dict) per path, in the order of
    ``paths``: the fields of ``twconv -t jsonl`` (path, status, error,
    bytes_in, chars_out, ms, content, metadata). ``format`` is the content's:
    "text" or "markdown". Give ``partition_size`` (paths per task) or
    ``npartitions``; ``jobs`` is the native threads per task (1: the
    worker's own threads already run tasks side by side). The other
    arguments are those of kq_tw.convert().
    """
    arguments = _record_options(format, codepage, commands, tables, max_bytes, max_chars, timeout)
    return _lines_bag(paths, arguments, npartitions, partition_size, jobs).map(json.loads)


def _write_partition(lines: List[str], target: str) -> str:
    """Writes one partition's records whole: to a temporary file in the
    target folder, then renamed into place."""
    folder = os.path.dirname(target)
    handle, temporary = tempfile.mkstemp(prefix=".part-", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
            for line in lines:
                out.write(line)
                out.write("\n")
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    return target


def to_jsonl(paths: Iterable[PathLike], out_dir: PathLike, format: str = "text", *,
             npartitions: Optional[int] = None, partition_size: Optional[int] = None, jobs: int = 1,
             compute: bool = True, codepage: Union[int, str] = "auto", commands: str = "drop", tables: bool = True,
             max_bytes: Optional[int] = None, max_chars: Optional[int] = None,
             timeout: Optional[float] = None) -> Union[List[str], List[Any]]:
    """Converts ``paths`` as convert_bag() does and writes each partition's
    records, one a line as twconv writes them, to ``out_dir/part-NNNNN.jsonl``
    (the folder is made if missing; the workers must see it). Returns the
    files' paths in order, or with ``compute=False`` the delayed writes.
    """
    arguments = _record_options(format, codepage, commands, tables, max_bytes, max_chars, timeout)
    out_dir = os.fsdecode(os.fspath(out_dir))
    os.makedirs(out_dir, exist_ok=True)
    parts = _lines_bag(paths, arguments, npartitions, partition_size, jobs).to_delayed()
    writes = [dask.delayed(_write_partition)(part, os.path.join(out_dir, f"part-{i:05d}.jsonl"))
              for i, part in enumerate(parts)]
    if not compute:
        return writes
    return list(dask.compute(*writes))
