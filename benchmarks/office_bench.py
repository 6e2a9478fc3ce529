#!/usr/bin/python3
"""`twconv -t docx` and `-t odt` against `-t text` on the same generated
64 MiB document (`twgen --size 64M --seed 5`, the default mix): each round
runs text, docx and odt in turn, pinned to one CPU, each a new process to
a file in a temporary folder, and each figure is the median of the
per-round ratios to the text run of the same round. Peak RSS is each
process's own, from GNU time in one more run of each (a process
started from this one would count this one's memory before its exec). With --baseline, another build's twconv
runs in the same rounds, so old and new are measured in the same minute.

    benchmarks/office_bench.py [--build DIR] [--baseline DIR] [--rounds N] [--cpu N]

Targets: docx and odt each at most 3x text, peak RSS under 64 MiB.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
TIME_TARGET = 3.0
RSS_TARGET_KIB = 64 * 1024


def run(argv: list) -> float:
    """Wall time in seconds of one process."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("office_bench: %s failed" % " ".join(argv))
    return elapsed


def peak_rss_kib(argv: list) -> int:
    """Peak RSS in KiB of one process, as GNU time reports it."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], stderr=subprocess.PIPE, text=True, check=True)
    return int(done.stderr.strip().splitlines()[-1])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--baseline", help="another build folder whose twconv runs in the same rounds")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    args = parser.parse_args()

    builds = {"": ROOT / args.build}
    if args.baseline:
        builds["baseline "] = pathlib.Path(args.baseline).resolve()
    for b in builds.values():
        if not (b / "bin" / "twconv").exists():
            sys.exit("office_bench: no %s" % (b / "bin" / "twconv"))
    os.sched_setaffinity(0, {args.cpu})

    with tempfile.TemporaryDirectory(prefix="office-bench-") as tmp:
        doc = os.path.join(tmp, "doc.tw")
        subprocess.run([str(builds[""] / "bin" / "twgen"), "--size", "64M", "--seed", "5", "-o", doc], check=True)
        kinds = [(label, fmt) for label in builds for fmt in ("text", "docx", "odt")]
        times = {k: [] for k in kinds}
        sizes = {}
        for _ in range(args.rounds):
            for label, fmt in kinds:
                out = os.path.join(tmp, "out." + label.strip() + fmt)
                times[(label, fmt)].append(run([str(builds[label] / "bin" / "twconv"), "-t", fmt, "-o", out, doc]))
                sizes[(label, fmt)] = os.path.getsize(out)
        rss = {(label, fmt): peak_rss_kib([str(builds[label] / "bin" / "twconv"), "-t", fmt, "-o",
                                           os.path.join(tmp, "out.rss"), doc]) for label, fmt in kinds}

    rows = []
    for label in builds:
        text = times[(label, "text")]
        rows.append(("%stwconv -t text, 64 MiB" % label, "%.3f s (median)" % statistics.median(text), "", ""))
        for fmt in ("docx", "odt"):
            ratio = statistics.median(t / x for t, x in zip(times[(label, fmt)], text))
            rows.append(("%stwconv -t %s / -t text, 64 MiB" % (label, fmt),
                         "%.2f  (%.3f s; package %.1f MB)" % (ratio, statistics.median(times[(label, fmt)]),
                                                              sizes[(label, fmt)] / 1e6),
                         "<= %.2f" % TIME_TARGET, "ok" if ratio <= TIME_TARGET else "MISSED"))
        for fmt in ("text", "docx", "odt"):
            kib = rss[(label, fmt)]
            rows.append(("%speak RSS, twconv -t %s, 64 MiB" % (label, fmt), "%.1f MiB" % (kib / 1024),
                         "" if fmt == "text" else "< 64 MiB",
                         "" if fmt == "text" else ("ok" if kib < RSS_TARGET_KIB else "MISSED")))
    width = [max(len(r[i]) for r in rows) for i in range(4)]
    for r in rows:
        print("  ".join(r[i].ljust(width[i]) for i in range(4)).rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main())
