"""convert releases the GIL: eight Python threads on distinct documents give
the results of one thread, several times faster."""

from __future__ import annotations

import os
import threading
import time

import pytest

import kq_tw
from support import generate_documents

THREADS = 8
ATTEMPTS = 3  # the best of a few runs, since the machine is shared


def cores() -> int:
    return len(os.sched_getaffinity(0))


@pytest.fixture(scope="module")
def documents(tmp_path_factory):
    return [str(p) for p in generate_documents(tmp_path_factory.mktemp("docs"), 64, "256K")]


def convert_on_threads(paths, threads):
    """Each thread converts its own share; the results by path, and the
    wall time."""
    results = {}
    shares = [paths[i::threads] for i in range(threads)]

    def work(share):
        for path in share:
            results[path] = kq_tw.convert(path, "html")

    workers = [threading.Thread(target=work, args=(share,)) for share in shares]
    start = time.perf_counter()
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join(timeout=120)
    return results, time.perf_counter() - start


def test_eight_threads_give_the_results_of_one(documents):
    one, _ = convert_on_threads(documents, 1)
    eight, _ = convert_on_threads(documents, THREADS)
    assert eight == one and len(one) == len(documents)


def timed_pool(paths, jobs):
    start = time.perf_counter()
    for result in kq_tw.convert_all(paths, "html", jobs=jobs):
        assert result.ok
    return time.perf_counter() - start


def test_eight_threads_run_several_times_faster(documents):
    """Four times one thread's speed on eight idle cores. A busy machine
    gives less to any program: then the native pool's own speed-up, measured
    in the same run, is the baseline that Python threads must come close
    to (with the GIL held they would stay near 1)."""
    if cores() < 4:
        pytest.skip(f"{cores()} cores: the speed-up of {THREADS} threads needs at least 4")
    wanted = min(4.0, cores() / 2)  # on 4 to 7 cores, half the cores
    best = relative = 0.0
    for _ in range(ATTEMPTS):
        _, single = convert_on_threads(documents, 1)
        _, parallel = convert_on_threads(documents, THREADS)
        native = timed_pool(documents, 1) / timed_pool(documents, THREADS)
        best = max(best, single / parallel)
        relative = max(relative, single / parallel / native)
        if best >= wanted:
            break
    print(f"\n{THREADS} Python threads: {best:.2f} times one thread's speed, {relative:.2f} of the native "
          f"pool's speed-up in the same attempt (wanted {wanted:.1f}, or 0.6 of the pool's on a busy "
          f"machine; {cores()} cores, load {os.getloadavg()[0]:.1f})")
    assert best >= wanted or relative >= 0.6
