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
import re
import secrets
from typing import Any, Dict, Iterable, List, Optional, Union

import dask
import dask.bag as db

import kq_tw
from kq_tw._options import check_type, make_options
from kq_tw._sources import path_bytes

__all__ = ["convert_bag", "to_jsonl"]

PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

# The contents a record may have, as `format` names them.
RECORD_CONTENTS = ("text", "markdown", "md")
# What to_jsonl writes into its folder: the parts, and each one's temporary
# while it is written (hidden, never a part's name).
PART_NAME = re.compile(r"part-(\d{5,})\.jsonl")
TEMPORARY_NAME = re.compile(r"\.part-(\d{5,})-[0-9a-f]+\.tmp")
# Any temporary of a part, those of earlier versions (random names) included.
ANY_TEMPORARY_NAME = re.compile(r"\.part-.*\.tmp")


def _record_options(format: str, codepage: Union[int, str], commands: str, tables: bool, max_bytes: Optional[int],
                    max_chars: Optional[int], timeout: Optional[float]) -> Dict[str, Any]:
    """The convert() arguments of a jsonl record whose content is `format`,
    checked here, on the client, before any task runs."""
    check_type("format", format, "str")
    if format not in RECORD_CONTENTS:
        raise ValueError(f"format must be 'text' or 'markdown' (the records' content), not {format!r}")
    arguments = dict(format="jsonl", content=format, codepage=codepage, commands=commands, tables=tables,
                     max_bytes=max_bytes, max_chars=max_chars, timeout=timeout)
    make_options(standalone=False, **arguments)
    return arguments


def _check_partitioning(npartitions: Optional[int], partition_size: Optional[int]) -> None:
    for name, value in (("npartitions", npartitions), ("partition_size", partition_size)):
        check_type(name, value, "int", optional=True)
        if value is not None and value < 1:
            raise ValueError(f"{name} must be at least 1, not {value}")


def _partition_lines(paths: List[str], arguments: Dict[str, Any], jobs: int) -> List[str]:
    """The jsonl record lines of one partition's documents, in its order."""
    # A jsonl Result's content is its record, for a failed document too.
    return [result.content.rstrip("\n") for result in kq_tw.convert_all(paths, jobs=jobs, **arguments)]


def _lines_bag(paths: Iterable[PathLike], arguments: Dict[str, Any], npartitions: Optional[int],
               partition_size: Optional[int], jobs: int) -> db.Bag:
    check_type("jobs", jobs, "int")
    if jobs < 1:
        raise ValueError(f"jobs must be at least 1, not {jobs}")
    _check_partitioning(npartitions, partition_size)
    paths = [os.fsdecode(path_bytes(p)) for p in paths]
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


def _write_partition(lines: List[str], folder: str, index: int) -> str:
    """Writes one partition's records whole: to a hidden temporary file in
    the folder, then renamed into place; then removes the temporaries an
    earlier attempt at this part left (a worker killed while writing)."""
    target = os.path.join(folder, f"part-{index:05d}.jsonl")
    temporary = os.path.join(folder, f".part-{index:05d}-{secrets.token_hex(8)}.tmp")
    # Made by os.open, the file gets the mode the umask leaves, as twconv's outputs.
    handle = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o666)
    try:
        with os.fdopen(handle, "w", encoding="utf-8", newline="\n") as out:
            for line in lines:
                out.write(line)
                out.write("\n")
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise
    for name in os.listdir(folder):
        match = TEMPORARY_NAME.fullmatch(name)
        if match and int(match.group(1)) == index:
            _remove(os.path.join(folder, name))
    return target


def _present_part(folder: str, index: int) -> str:
    """A part a stopped run wrote whole (resume=True): kept as it is."""
    return os.path.join(folder, f"part-{index:05d}.jsonl")


def _remove(path: str) -> None:
    try:
        os.unlink(path)
    except FileNotFoundError:  # removed meanwhile by another write
        pass


def _prepare_folder(folder: str, parts: int, overwrite: bool) -> None:
    """Makes the folder, or readies one written before: the temporaries
    that killed writes left go; then a folder with anything else in it is
    refused, unless `overwrite`, which removes the parts past this run's
    (those up to it are replaced, each whole, as they are written)."""
    os.makedirs(folder, exist_ok=True)
    entries = []
    for name in os.listdir(folder):
        if ANY_TEMPORARY_NAME.fullmatch(name):
            _remove(os.path.join(folder, name))
        else:
            entries.append(name)
    if entries and not overwrite:
        raise FileExistsError(f"{folder}: the folder is not empty (overwrite=True replaces its parts)")
    for name in entries:
        part = PART_NAME.fullmatch(name)
        if part and int(part.group(1)) >= parts:
            _remove(os.path.join(folder, name))


def to_jsonl(paths: Iterable[PathLike], out_dir: PathLike, format: str = "text", *,
             npartitions: Optional[int] = None, partition_size: Optional[int] = None, jobs: int = 1,
             compute: bool = True, overwrite: bool = False, codepage: Union[int, str] = "auto", commands: str = "drop",
             tables: bool = True, max_bytes: Optional[int] = None, max_chars: Optional[int] = None,
             timeout: Optional[float] = None, resume: bool = False) -> Union[List[str], List[Any]]:
    """Converts ``paths`` as convert_bag() does and writes each partition's
    records, one a line as twconv writes them, to ``out_dir/part-NNNNN.jsonl``
    (the folder is made if missing; the workers must see it). A folder with
    anything in it is refused (FileExistsError) unless ``overwrite``, which
    replaces its parts and removes those past this run's. With ``resume``,
    a run stopped part way is completed: the parts already in the folder are
    kept and not converted again (each was put in place whole), the missing
    ones written; the same paths and partitioning as the stopped run's are
    assumed. Returns the files' paths in order, or with ``compute=False``
    the delayed writes.
    """
    arguments = _record_options(format, codepage, commands, tables, max_bytes, max_chars, timeout)
    out_dir = os.fsdecode(path_bytes(out_dir))
    parts = _lines_bag(paths, arguments, npartitions, partition_size, jobs).to_delayed()
    _prepare_folder(out_dir, len(parts), overwrite or resume)
    present = set()
    if resume:
        present = {int(m.group(1)) for m in map(PART_NAME.fullmatch, os.listdir(out_dir)) if m}
    writes = [dask.delayed(_present_part)(out_dir, i) if i in present
              else dask.delayed(_write_partition)(part, out_dir, i) for i, part in enumerate(parts)]
    if not compute:
        return writes
    return list(dask.compute(*writes))
