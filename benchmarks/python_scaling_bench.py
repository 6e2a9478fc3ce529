#!/usr/bin/python3
"""How kq_tw.convert() scales over Python threads against how twconv
scales over processes: N threads each converting the same 8 MiB document
against N twconv processes each converting it, on the same CPUs. Prints
each speed-up (N conversions' time at one against at N) side by side and
their ratio (target >= 0.80 at every N), the median of per-pair ratios of
alternating runs.

    benchmarks/python_scaling_bench.py [--build DIR] [--cpus LIST] [--runs N] [--format F]
"""

from __future__ import annotations

import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROUNDS = 3  # conversions of the document by each thread or process in one run


def time_threads(kq_tw, document: str, count: int, fmt: str) -> float:
    def convert() -> None:
        for _ in range(ROUNDS):
            if not kq_tw.convert(document, fmt).ok:
                raise SystemExit("python_scaling_bench: a conversion failed")

    threads = [threading.Thread(target=convert) for _ in range(count)]
    start = time.perf_counter()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return time.perf_counter() - start


def time_processes(twconv: pathlib.Path, document: str, count: int, fmt: str) -> float:
    start = time.perf_counter()
    children = [subprocess.Popen([str(twconv), "-j", "1", "-q", "-t", fmt, *[document] * ROUNDS], stdout=subprocess.DEVNULL)
                for _ in range(count)]
    if any(child.wait() != 0 for child in children):
        raise SystemExit("python_scaling_bench: twconv failed")
    return time.perf_counter() - start


def cpu_list(text: str) -> set:
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-bench", help="the build folder (default: build-bench)")
    parser.add_argument("--cpus", help="the CPUs both run on, as taskset -c takes them (default: the last 8 "
                                       "this process may use)")
    parser.add_argument("--runs", type=int, default=9, help="alternating runs at each count; the median counts")
    parser.add_argument("--format", default="text", help="the output format (default: text)")
    parser.add_argument("--cpu", help="accepted from scripts/bench; unused, this uses several CPUs")
    args = parser.parse_args()

    cpus = cpu_list(args.cpus) if args.cpus else set(sorted(os.sched_getaffinity(0))[-8:])
    os.sched_setaffinity(0, cpus)  # the threads and the processes alike
    build = pathlib.Path(args.build).resolve()
    sys.path.insert(0, str(build / "python"))
    import kq_tw

    counts = [n for n in (2, 4, 8) if n <= len(cpus)]
    rows = []
    with tempfile.TemporaryDirectory(prefix="kq_python_scaling.") as scratch:
        document = str(pathlib.Path(scratch) / "large.tw")
        subprocess.run([str(build / "bin" / "twgen"), "--size", "8M", "--seed", "7", "-o", document], check=True)
        time_threads(kq_tw, document, 1, args.format)  # loads the module
        for count in counts:
            threads_up, processes_up, ratios = [], [], []
            for _ in range(args.runs):
                thread_speedup = count * time_threads(kq_tw, document, 1, args.format) / \
                    time_threads(kq_tw, document, count, args.format)
                process_speedup = count * time_processes(build / "bin" / "twconv", document, 1, args.format) / \
                    time_processes(build / "bin" / "twconv", document, count, args.format)
                threads_up.append(thread_speedup)
                processes_up.append(process_speedup)
                ratios.append(thread_speedup / process_speedup)
            ratio = statistics.median(ratios)
            rows.append((f"convert() in {count} threads / twconv in {count} processes, 8 MiB, -t {args.format}",
                         f"{ratio:.2f}  ({statistics.median(threads_up):.2f}x vs "
                         f"{statistics.median(processes_up):.2f}x)",
                         ">= 0.80", "ok" if ratio >= 0.8 else "MISSED"))
    width = [max(len(r[i]) for r in rows) for i in range(4)]
    for r in rows:
        print("  ".join(r[i].ljust(width[i]) for i in range(4)).rstrip())
    print(f"(CPUs {','.join(map(str, sorted(cpus)))}; load average {os.getloadavg()[0]:.1f} at the end)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
