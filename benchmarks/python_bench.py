#!/usr/bin/python3
"""kq_tw.convert_all against twconv -j: documents per second on the same
16 KiB documents with the same number of threads, both writing the same
jsonl records (convert_all into memory, twconv to /dev/null). Prints the
ratio (target >= 0.9) as a row of scripts/bench's table; the text format's
ratio follows for comparison.

    benchmarks/python_bench.py [--build DIR] [--jobs N] [--runs N]
"""

from __future__ import annotations

import argparse
import concurrent.futures
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

DISTINCT = 2000  # documents generated
REPEAT = 10      # times each is listed: 20,000 conversions a run


def generate(twgen: pathlib.Path, folder: pathlib.Path) -> list:
    def one(i: int) -> str:
        path = folder / f"doc{i:05d}.tw"
        subprocess.run([str(twgen), "--size", "16K", "--seed", str(i + 1), "-o", str(path)], check=True)
        return str(path)

    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        return list(pool.map(one, range(DISTINCT)))


def time_twconv(twconv: pathlib.Path, listing: pathlib.Path, jobs: int, fmt: str) -> float:
    start = time.perf_counter()
    with open(os.devnull, "wb") as sink:
        subprocess.run([str(twconv), "-j", str(jobs), "-t", fmt, "-q", "--files-from", str(listing)],
                       stdout=sink, check=True)
    return time.perf_counter() - start


def time_convert_all(kq_tw, paths: list, jobs: int, fmt: str) -> float:
    start = time.perf_counter()
    for result in kq_tw.convert_all(paths, fmt, jobs=jobs):
        if not result.ok:
            raise SystemExit(f"python_bench: {result.error}")
    return time.perf_counter() - start


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-bench", help="the build folder (default: build-bench)")
    parser.add_argument("--jobs", type=int, default=min(8, len(os.sched_getaffinity(0))),
                        help="threads of both (default: 8, or fewer cores)")
    parser.add_argument("--runs", type=int, default=5, help="runs of each, alternating; the median counts")
    parser.add_argument("--cpu", help="accepted from scripts/bench; unused, both use many cores")
    args = parser.parse_args()

    build = pathlib.Path(args.build).resolve()
    sys.path.insert(0, str(build / "python"))
    import kq_tw

    rows = []
    with tempfile.TemporaryDirectory(prefix="kq_python_bench.") as scratch:
        folder = pathlib.Path(scratch)
        paths = generate(build / "bin" / "twgen", folder) * REPEAT
        listing = folder / "paths.list"
        listing.write_text("".join(p + "\n" for p in paths))
        for fmt in ("jsonl", "text"):
            twconv_s, python_s = [], []
            for _ in range(args.runs):
                twconv_s.append(time_twconv(build / "bin" / "twconv", listing, args.jobs, fmt))
                python_s.append(time_convert_all(kq_tw, paths, args.jobs, fmt))
            twconv_rate = len(paths) / statistics.median(twconv_s)
            python_rate = len(paths) / statistics.median(python_s)
            ratio = python_rate / twconv_rate
            target = ">= 0.90" if fmt == "jsonl" else "-"
            verdict = ("ok" if ratio >= 0.9 else "MISSED") if fmt == "jsonl" else ""
            rows.append((f"convert_all / twconv -j {args.jobs}, 16 KiB documents, -t {fmt}",
                         f"{ratio:.2f}  ({python_rate:.0f} vs {twconv_rate:.0f} docs/s)", target, verdict))
    width = [max(len(r[i]) for r in rows) for i in range(4)]
    for r in rows:
        print("  ".join(r[i].ljust(width[i]) for i in range(4)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
