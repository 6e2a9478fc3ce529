#!/usr/bin/python3
"""What identifying an input, hashing it and guessing its code page cost on
a large document, against converting it to text with all three off
(`--force --no-hash --codepage 437`). Each round runs the baseline and each
variant in turn (one process each, pinned to one CPU, the output to
/dev/null); each figure is the median of the per-round ratios of a
variant's time to the baseline's of the same round, less one: the share the
step adds.

    benchmarks/ingest_bench.py [--build DIR] [--size 64M] [--rounds N] [--cpu N]

Target: each step at most 5 % of the text format's time.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import statistics
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent

# (name, twconv options); the baseline first.
VARIANTS = [
    ("baseline", ["--force", "--no-hash", "--codepage", "437"]),
    ("identification", ["--no-hash", "--codepage", "437"]),
    ("hash", ["--force", "--codepage", "437"]),
    ("code-page guess", ["--force", "--no-hash"]),
    ("all three (the default)", []),
]


def timed(command: list[str]) -> float:
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--size", default="64M")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--cpu", type=int, default=3)
    args = parser.parse_args()
    bin_dir = pathlib.Path(args.build) / "bin"
    with tempfile.TemporaryDirectory() as scratch:
        document = os.path.join(scratch, "large.tw")
        subprocess.run([str(bin_dir / "twgen"), "-s", args.size, "--seed", "7", "-o", document], check=True)
        pin = ["taskset", "-c", str(args.cpu)]
        commands = [pin + [str(bin_dir / "twconv"), "-q", *options, document] for _, options in VARIANTS]
        timed(commands[0])  # the document into the page cache
        ratios: list[list[float]] = [[] for _ in VARIANTS[1:]]
        base_times = []
        for _ in range(args.rounds):
            base = timed(commands[0])
            base_times.append(base)
            for i, command in enumerate(commands[1:]):
                ratios[i].append(timed(command) / base)
    print(f"text of a {args.size} document: median {statistics.median(base_times) * 1000:.0f} ms "
          f"(baseline, {args.rounds} rounds)")
    for (name, _), r in zip(VARIANTS[1:], ratios):
        print(f"{name:26s} {(statistics.median(r) - 1) * 100:+6.1f} %  "
              f"(per-round ratios {min(r):.3f} to {max(r):.3f})")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
