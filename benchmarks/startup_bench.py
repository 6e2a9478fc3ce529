#!/usr/bin/python3
"""What a twconv process costs to start, against /bin/true started the same
way: `twconv --version`, and one 16 KiB document converted to text in its own
process. The programs are started in turn, one after the other, many times
(posix_spawn, pinned to one CPU), and each figure is the median of the
per-round ratios to the /bin/true of the same round. With --baseline, a
second twconv (another build's) runs in the same rounds, so old and new are
measured in the same minute; a trivial C++ program's ratio shows the floor
that loading libstdc++.so alone sets.

    benchmarks/startup_bench.py [--build DIR] [--baseline DIR] [--runs N] [--cpu N]

Targets: --version at most 1.5x /bin/true, the 16 KiB document at most 2x.
"""

from __future__ import annotations

import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent

# The least any C++ program on the shared libstdc++ costs to start.
CXX_FLOOR = """#include <string>
#include <vector>
int main(int argc, char** argv) { std::vector<std::string> a(argv, argv + argc); return a.size() > 9; }
"""


def spawn_time(argv: list, devnull: int) -> int:
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("startup_bench: %s failed" % " ".join(argv))
    return elapsed


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"), help="the build folder measured")
    parser.add_argument("--baseline", help="another build folder, measured in the same rounds")
    parser.add_argument("--runs", type=int, default=500, help="rounds (default 500)")
    parser.add_argument("--cpu", type=int, help="the CPU to run on (default: the last one allowed)")
    args = parser.parse_args()

    cpu = args.cpu if args.cpu is not None else max(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {cpu})  # the children inherit it
    build = pathlib.Path(args.build)
    with tempfile.TemporaryDirectory(prefix="kq_startup.") as tmp:
        folder = pathlib.Path(tmp)
        document = folder / "doc16k.tw"
        subprocess.run([str(build / "bin" / "twgen"), "--size", "16K", "--seed", "7", "-o", str(document)],
                       check=True)
        programs = [("/bin/true", ["/bin/true"])]
        compiler = shutil.which("c++")
        if compiler:
            floor = folder / "cxx_floor"
            subprocess.run([compiler, "-O2", "-x", "c++", "-", "-o", str(floor)], input=CXX_FLOOR.encode(),
                           check=True)
            programs.append(("C++ program (libstdc++.so floor)", [str(floor)]))
        builds = [("", build)] + ([("baseline ", pathlib.Path(args.baseline))] if args.baseline else [])
        for label, folder_of in builds:
            twconv = str(folder_of / "bin" / "twconv")
            programs.append((label + "twconv --version", [twconv, "--version"]))
            programs.append((label + "twconv 16 KiB document", [twconv, str(document), "-o", "/dev/null"]))

        devnull = os.open(os.devnull, os.O_WRONLY)
        for _, argv in programs:  # once each, unmeasured: the files in the page cache
            spawn_time(argv, devnull)
        times = [[] for _ in programs]
        for _ in range(args.runs):
            for i, (_, argv) in enumerate(programs):
                times[i].append(spawn_time(argv, devnull))

    print("start-up, %d rounds on CPU %d (median of per-round ratios)" % (args.runs, cpu))
    width = max(len(name) for name, _ in programs)
    for i, (name, _) in enumerate(programs):
        ratio = statistics.median(t / b for t, b in zip(times[i], times[0]))
        print("  %s  %7.3f ms  %5.2fx /bin/true" % (name.ljust(width), statistics.median(times[i]) / 1e6, ratio))
    if args.baseline:
        names = [name for name, _ in programs]
        for what in ("twconv --version", "twconv 16 KiB document"):
            new, old = times[names.index(what)], times[names.index("baseline " + what)]
            print("  %s: new / baseline %.2f" % (what, statistics.median(n / o for n, o in zip(new, old))))


if __name__ == "__main__":
    main()
