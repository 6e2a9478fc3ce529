"""convert_all on a pool of native threads: the same results for any number
of threads, in input order, one error record for a missing file."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import time

import pytest

import kq_tw
from support import SAMPLES, generate_documents, twgen


@pytest.fixture(scope="module")
def documents(tmp_path_factory):
    """2,000 generated documents with a missing one in the middle."""
    paths = [str(p) for p in generate_documents(tmp_path_factory.mktemp("docs"), 2000, "3K")]
    paths.insert(1234, str(tmp_path_factory.getbasetemp() / "missing.tw"))
    return paths


def fields(result):
    return (result.path, result.status, result.error, result.bytes_in, result.chars_out, result.content,
            result.metadata)


def test_one_thread_and_eight_give_the_same_results_in_order(documents):
    one = [fields(r) for r in kq_tw.convert_all(documents, jobs=1)]
    eight = [fields(r) for r in kq_tw.convert_all(documents, jobs=8)]
    assert one == eight
    assert [f[0] for f in eight] == documents
    failed = [f for f in eight if f[1] != "ok"]
    assert len(failed) == 1 and failed[0][0] == documents[1234]
    assert failed[0][1] == "input-error" and documents[1234] in failed[0][2] and failed[0][5] is None
    assert all(f[5] for f in eight if f[1] == "ok")


def test_results_equal_convert(documents):
    for result in kq_tw.convert_all(documents[:50], "json", jobs=4):
        assert result == kq_tw.convert(result.path, "json")


def test_unordered_gives_every_result_once(documents):
    ordered = {r.path: fields(r) for r in kq_tw.convert_all(documents, jobs=8)}
    unordered = [fields(r) for r in kq_tw.convert_all(documents, jobs=8, ordered=False)]
    assert len(unordered) == len(documents)
    assert {f[0]: f for f in unordered} == ordered


def test_mixed_sources(tmp_path):
    data = SAMPLES[0].read_bytes()
    sources = [SAMPLES[0], data, bytearray(data), memoryview(data), open(SAMPLES[0], "rb")]
    try:
        results = list(kq_tw.convert_all(sources, jobs=3))
    finally:
        sources[-1].close()
    assert len({r.content for r in results}) == 1 and all(r.ok for r in results)
    assert [r.path for r in results] == [str(SAMPLES[0]), None, None, None, str(SAMPLES[0])]


def test_on_error_raise_stops_at_the_failing_source(documents):
    seen = []
    with pytest.raises(kq_tw.InputError) as raised:
        for result in kq_tw.convert_all(documents, jobs=4, on_error="raise"):
            seen.append(result.path)
    assert raised.value.path == documents[1234]
    assert seen == documents[:1234]


def test_sources_are_taken_lazily_and_an_abandoned_run_stops():
    taken = []

    def sources():
        for i in range(10_000):
            taken.append(i)
            yield SAMPLES[i % len(SAMPLES)]

    results = kq_tw.convert_all(sources(), jobs=2)
    assert next(results).ok
    assert len(taken) <= 2 * 16 + 1, "no more than a window of sources ahead"
    results.close()


def test_empty_sources():
    assert list(kq_tw.convert_all([])) == []


@pytest.mark.parametrize("arguments", [{"jobs": 0}, {"jobs": -1}, {"jobs": 1.5}, {"on_error": "ignore"},
                                       {"format": "pdf"}], ids=repr)
def test_bad_arguments_raise_value_error(arguments):
    with pytest.raises(ValueError):
        kq_tw.convert_all([SAMPLES[0]], **arguments)


@pytest.mark.parametrize("jobs", [4097, 50_000, 2**40], ids=repr)
def test_jobs_past_the_bound_raise_one_line_naming_jobs(jobs):
    with pytest.raises(ValueError) as raised:
        kq_tw.convert_all([SAMPLES[0]], jobs=jobs)
    assert str(raised.value) == f"jobs must be an int from 1 to 4096, not {jobs}"


@pytest.mark.parametrize("jobs", ["0", "4097", "50000"])
def test_the_command_refuses_jobs_past_the_bound(jobs):
    run = subprocess.run([sys.executable, "-m", "kq_tw", "-j", jobs, str(SAMPLES[0])], capture_output=True,
                         text=True, timeout=60)
    assert run.returncode == 2 and run.stdout == ""
    assert run.stderr.splitlines()[-1].endswith(f"error: -j must be from 1 to 4096, not {jobs}")


def live_threads():
    return len(os.listdir("/proc/self/task"))


@pytest.mark.parametrize("sources", [3, 40], ids=lambda n: f"{n} sources")
def test_no_more_threads_than_sources(sources):
    before = live_threads()
    results = kq_tw.convert_all([SAMPLES[0]] * sources, jobs=4096)
    assert next(results).ok
    assert live_threads() - before <= sources
    results.close()


PEAK_MEMORY = """
import resource, sys, kq_tw
for result in kq_tw.convert_all(sys.argv[2:] * 16, "html", jobs=2, ordered=sys.argv[1] == "ordered"):
    assert result.ok
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
"""


@pytest.mark.parametrize("order", ["ordered", "unordered"])
def test_outputs_in_flight_are_bounded_by_bytes(order, tmp_path):
    # 64 HTML outputs of 8 MB (16 MB as str): sixteen a thread held would
    # be over 500 MiB.
    documents = [str(twgen(tmp_path / f"large{seed}.tw", "3M", seed)) for seed in range(1, 5)]
    run = subprocess.run([sys.executable, "-c", PEAK_MEMORY, order, *documents], capture_output=True,
                         text=True, timeout=120, check=True)
    assert int(run.stdout) < 400, "peak MiB"


INTERRUPTED = """
import sys, kq_tw
print("started", flush=True)
try:
    if sys.argv[1] == "convert_all":
        for result in kq_tw.convert_all([sys.argv[2]] * 100_000, jobs=2):
            pass
    else:
        for path in [sys.argv[2]] * 100_000:
            for block in kq_tw.blocks(path):
                pass
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


@pytest.mark.parametrize("call", ["convert_all", "blocks"])
def test_ctrl_c_interrupts_a_batch(call, tmp_path):
    document = twgen(tmp_path / "doc.tw", "1M", 3)
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, call, str(document)], stdout=subprocess.PIPE,
                             text=True)
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=60)
    finally:
        child.kill()
    assert out == "interrupted\n" and child.returncode == 0


THREADS_REFUSED = """
import resource, kq_tw
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, resource.RLIM_INFINITY))
try:
    next(kq_tw.convert_all([b"text"] * 1000, jobs=1000))
except RuntimeError as error:
    print(error)
"""


def test_threads_that_cannot_be_started_raise_runtime_error():
    # A thousand threads' stacks do not fit in 2 GiB of address space.
    run = subprocess.run([sys.executable, "-c", THREADS_REFUSED], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0 and run.stdout.startswith("cannot start the batch's threads: ")
