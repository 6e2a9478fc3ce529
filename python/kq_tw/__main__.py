"""python3 -m kq_tw [-t FORMAT] FILE...: the documents' outputs, one after
the other, on standard output.

Exit codes: 0 every document converted, 1 a document could not be read,
2 usage error, 3 standard output could not be written (full, closed, a
closed pipe), 4 the module could not be loaded.
"""

from __future__ import annotations

import argparse
import errno
import os
import sys
from typing import BinaryIO, List, Optional

import kq_tw


class OutputError(Exception):
    """Standard output could not be written."""


def _standard_output() -> BinaryIO:
    if sys.stdout is None:  # descriptor 1 was closed when the process started
        raise OutputError(os.strerror(errno.EBADF))
    return sys.stdout.buffer  # the outputs are UTF-8 whatever the locale


def _write(out: BinaryIO, data: bytes) -> None:
    try:
        out.write(data)
        out.flush()  # each document's output before the next: a failed write stops the run there
    except OSError as error:
        raise OutputError(error.strerror or str(error)) from None


def _drop_standard_output() -> None:
    """Points descriptor 1 at /dev/null, so that what is still buffered for
    it does not fail again at exit with a traceback."""
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.close(null)


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m kq_tw",
                                     description="Converts TotalWord documents; outputs go to standard output.")
    parser.add_argument("files", nargs="+", metavar="FILE", help="documents to convert")
    parser.add_argument("-t", "--format", default="text", choices=kq_tw.FORMATS, help="output format (default: text)")
    parser.add_argument("-s", "--standalone", action="store_true", help="with -t html: a whole page")
    parser.add_argument("--codepage", type=lambda v: v if v == "auto" else int(v), default="auto",
                        choices=("auto",) + tuple(kq_tw.CODEPAGES),
                        help="code page of the bytes 0x80-0xFF (default: auto, guessed per document)")
    parser.add_argument("--force", action="store_true", help="convert inputs that are another type of file too")
    parser.add_argument("--commands", default="drop", choices=("drop", "keep"),
                        help="command lines in text, HTML and Markdown (default: drop)")
    parser.add_argument("--no-tables", dest="tables", action="store_false", help="tab-stop tables stay paragraphs")
    parser.add_argument("-j", "--jobs", type=int, default=None, help="threads (default: the number of cores)")
    args = parser.parse_args(argv)
    if args.jobs is not None and not 1 <= args.jobs <= kq_tw.MAX_JOBS:
        parser.error(f"-j must be from 1 to {kq_tw.MAX_JOBS}, not {args.jobs}")

    failed = False
    results = kq_tw.convert_all(args.files, args.format, jobs=args.jobs, codepage=args.codepage,
                                force=args.force, standalone=args.standalone, commands=args.commands, tables=args.tables)
    try:
        for result in results:
            if result.content is not None:
                data = result.content.encode("utf-8")
                if args.format == "jsonl" and not result.content.endswith("\n"):
                    data += b"\n"
                _write(_standard_output(), data)
            if not result.ok:
                failed = True
                print(f"kq_tw: {result.error}", file=sys.stderr)
    except kq_tw.ModuleError as error:
        print(f"kq_tw: {error}", file=sys.stderr)
        return 4
    except OutputError as error:
        results.close()
        if sys.stdout is not None:
            _drop_standard_output()
        print(f"kq_tw: standard output: cannot write: {error}", file=sys.stderr)
        return 3
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
