"""kq_tw.dask on a LocalCluster of two worker processes: the records of
twconv -t jsonl, a missing file one error record."""

from __future__ import annotations

import json
import os

import pytest

from support import generate_documents, jsonl_records, twconv, without_timing

distributed = pytest.importorskip("distributed")
import kq_tw.dask  # noqa: E402  (after the skip: needs dask)

DOCUMENTS = 500


@pytest.fixture(scope="module")
def paths(tmp_path_factory):
    paths = [str(p) for p in generate_documents(tmp_path_factory.mktemp("docs"), DOCUMENTS, "4K")]
    paths.insert(321, str(tmp_path_factory.getbasetemp() / "missing.tw"))
    return paths


@pytest.fixture(scope="module")
def expected(paths, tmp_path_factory):
    listing = tmp_path_factory.mktemp("list") / "paths.list"
    listing.write_text("".join(p + "\n" for p in paths))
    run = twconv("-t", "jsonl", "-q", "--files-from", str(listing), check=False)
    assert run.returncode == 1, run.stderr  # the missing file
    return [without_timing(r) for r in jsonl_records(run.stdout.decode("utf-8"))]


@pytest.fixture(scope="module")
def client():
    # The workers import kq_tw from the same PYTHONPATH as this process.
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, host="127.0.0.1",
                                  dashboard_address=None, silence_logs=40) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def test_convert_bag_gives_twconv_s_records(client, paths, expected):
    bag = kq_tw.dask.convert_bag(paths, partition_size=50)
    assert bag.npartitions == -(-len(paths) // 50)
    records = [without_timing(r) for r in bag.compute()]
    assert records == expected
    failed = [r for r in records if r["status"] != "ok"]
    assert len(failed) == 1 and failed[0]["path"] == paths[321]
    assert len(records) == DOCUMENTS + 1


def test_to_jsonl_writes_the_records_in_partitions(client, paths, expected, tmp_path):
    out = tmp_path / "records"
    written = kq_tw.dask.to_jsonl(paths, out, npartitions=7)
    assert written == [str(out / f"part-{i:05d}.jsonl") for i in range(7)]
    assert sorted(os.listdir(out)) == [os.path.basename(p) for p in written], "no temporary file left"
    lines = [line for part in written for line in open(part, encoding="utf-8").read().splitlines()]
    assert [without_timing(json.loads(line)) for line in lines] == expected


def test_bad_option_raises_before_any_task(client, paths):
    with pytest.raises(ValueError):
        kq_tw.dask.convert_bag(paths, format="html")
    with pytest.raises(ValueError):
        kq_tw.dask.convert_bag(paths, codepage=7)
