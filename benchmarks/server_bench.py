#!/usr/bin/python3
"""twserve under wrk: requests per second and p50/p99 latency for 16 KiB and
1 MiB documents (text format) at 1, 16 and 64 keep-alive connections, and the
ratio of the server's 16 KiB rate to the conversion library's own rate on the
same document and threads (twserve_convert_rate), measured right before each
row, so that a machine busy with other work weighs on both alike.
Targets: ratio >= 0.5 at 64 connections, p99 < 10 ms for 16 KiB documents.

    benchmarks/server_bench.py [--build DIR] [--threads N] [--seconds S]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

CONNECTIONS = (1, 16, 64)
SIZES = (("16 KiB", "16K"), ("1 MiB", "1M"))

WRK_SCRIPT = """
wrk.method = "PUT"
local f = assert(io.open(os.getenv("TWSERVE_BENCH_DOC"), "rb"))
wrk.body = f:read("*a")
f:close()
"""


def milliseconds(text):
    value, unit = re.fullmatch(r"([\d.]+)(us|ms|s|m)", text).groups()
    return float(value) * {"us": 1e-3, "ms": 1.0, "s": 1e3, "m": 6e4}[unit]


def run_wrk(url, document, script, connections, seconds):
    env = dict(os.environ, TWSERVE_BENCH_DOC=document)
    out = subprocess.run(
        ["wrk", "-t", str(min(connections, 4)), "-c", str(connections), "-d", f"{seconds}s",
         "--latency", "-s", script, url],
        env=env, capture_output=True, text=True, check=True, timeout=seconds + 60).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p50 = milliseconds(re.search(r"^\s+50%\s+(\S+)", out, re.M).group(1))
    p99 = milliseconds(re.search(r"^\s+99%\s+(\S+)", out, re.M).group(1))
    bad = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    errors = re.search(r"Socket errors: (.*)", out)
    problems = (int(bad.group(1)) if bad else 0, errors.group(1) if errors else "")
    return rate, p50, p99, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build-bench", help="the build folder (default: build-bench)")
    parser.add_argument("--threads", type=int, default=max(1, min(8, len(os.sched_getaffinity(0)) // 2)),
                        help="the server's workers and the library's threads (default: half the cores, at most 8)")
    parser.add_argument("--seconds", type=int, default=3, help="each wrk run (default 3)")
    parser.add_argument("--cpu", help="accepted from scripts/bench; unused, the server uses many cores")
    args = parser.parse_args()

    bin_dir = os.path.join(args.build, "bin")
    twserve, twgen, rate_tool = (os.path.join(bin_dir, n) for n in ("twserve", "twgen", "twserve_convert_rate"))
    for program in (twserve, twgen, rate_tool):
        if not os.access(program, os.X_OK):
            sys.exit(f"server_bench: {program} is not built (cmake --preset bench && cmake --build --preset bench)")
    if not shutil.which("wrk"):
        sys.exit("server_bench: wrk is not installed (scripts/setup installs it)")

    with tempfile.TemporaryDirectory(prefix="twserve-bench-") as d:
        script = os.path.join(d, "put.lua")
        with open(script, "w") as f:
            f.write(WRK_SCRIPT)
        documents = {}
        for label, size in SIZES:
            documents[label] = os.path.join(d, f"doc-{size}.tw")
            subprocess.run([twgen, "--size", size, "--seed", "42", "-o", documents[label]], check=True)

        def library_rate(label):
            count = 20000 if label == "16 KiB" else 400
            out = subprocess.run([rate_tool, documents[label], "text", str(args.threads), str(count)],
                                 capture_output=True, text=True, check=True).stdout
            return float(out)

        server = subprocess.Popen([twserve, "--listen", "127.0.0.1:0", "--threads", str(args.threads)],
                                  stdout=subprocess.PIPE, text=True)
        try:
            address = server.stdout.readline().split()[-1]
            url = f"http://{address}/convert?format=text"
            rows = []
            for label, _ in SIZES:
                for connections in CONNECTIONS:
                    library = library_rate(label)
                    rows.append((label, connections, library,
                                 *run_wrk(url, documents[label], script, connections, args.seconds)))
        finally:
            server.terminate()
            server.wait(timeout=60)

    print(f"\ntwserve, {args.threads} worker threads, text format, wrk {args.seconds} s a row")
    print(f"{'document':<9}{'connections':>12}{'requests/s':>12}{'p50 ms':>9}{'p99 ms':>9}"
          f"{'library/s':>11}{'ratio':>7}")
    for label, connections, library, rate, p50, p99, (bad, errors) in rows:
        note = f"  ({bad} non-2xx; socket errors {errors})" if bad or errors else ""
        print(f"{label:<9}{connections:>12}{rate:>12.0f}{p50:>9.2f}{p99:>9.2f}"
              f"{library:>11.0f}{rate / library:>7.2f}{note}")
    print("ratio: the server's requests per second over the library's documents per second on the")
    print(f"same document with {args.threads} threads, measured just before the row")
    small = {c: (rate / library, p99) for label, c, library, rate, _, p99, _ in rows if label == "16 KiB"}
    ratio = small[64][0]
    print(f"ratio at 64 connections, 16 KiB: {ratio:.2f} (target >= 0.5: {'met' if ratio >= 0.5 else 'NOT met'})")
    p99 = max(p for _, p in small.values())
    print(f"p99 for 16 KiB, worst row: {p99:.2f} ms (target < 10 ms: {'met' if p99 < 10 else 'NOT met'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
