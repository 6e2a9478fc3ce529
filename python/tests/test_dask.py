"""kq_tw.dask on a LocalCluster of two worker processes: the records of
twconv -t jsonl, a missing file one error record."""

from __future__ import annotations

import json
import os

import pytest

from support import SOURCE_DIR, generate_documents, jsonl_records, twconv, without_timing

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


def written_records(files):
    return [without_timing(json.loads(line)) for part in files
            for line in open(part, encoding="utf-8").read().splitlines()]


def test_to_jsonl_refuses_a_folder_written_before_and_overwrite_removes_its_other_parts(client, paths, expected,
                                                                                         tmp_path):
    out = tmp_path / "records"
    kq_tw.dask.to_jsonl(paths, out, npartitions=7)
    with pytest.raises(FileExistsError, match="overwrite=True"):
        kq_tw.dask.to_jsonl(paths, out, npartitions=3)
    written = kq_tw.dask.to_jsonl(paths, out, npartitions=3, overwrite=True)
    assert sorted(os.listdir(out)) == [f"part-{i:05d}.jsonl" for i in range(3)], "no part of the older run"
    assert written_records(written) == expected


def test_to_jsonl_cleans_a_killed_write_s_temporary(client, paths, tmp_path):
    out = tmp_path / "records"
    writes = kq_tw.dask.to_jsonl(paths, out, npartitions=4, compute=False)
    # What a worker killed while writing part 2 leaves behind.
    (out / ".part-00002-0123456789abcdef.tmp").write_text('{"path": "half a record')
    import dask
    dask.compute(*writes)
    assert sorted(os.listdir(out)) == [f"part-{i:05d}.jsonl" for i in range(4)]


def test_to_jsonl_files_have_the_umask_s_mode(client, paths, tmp_path):
    umask = os.umask(0)
    os.umask(umask)
    written = kq_tw.dask.to_jsonl(paths[:20], tmp_path / "records", npartitions=2)
    assert {os.stat(p).st_mode & 0o777 for p in written} == {0o666 & ~umask}


# (arguments, the words the ValueError says)
BAD_PARTITIONING = [
    ({"partition_size": 0}, "partition_size must be at least 1"),
    ({"partition_size": -3}, "partition_size must be at least 1"),
    ({"npartitions": 0}, "npartitions must be at least 1"),
    ({"npartitions": -1}, "npartitions must be at least 1"),
    ({"jobs": 0}, "jobs must be at least 1"),
    ({"format": "html"}, "format must be 'text' or 'markdown'"),
    ({"format": "jsonl"}, "format must be 'text' or 'markdown'"),
]


@pytest.mark.parametrize("call", ["convert_bag", "to_jsonl"])
@pytest.mark.parametrize("arguments, words", BAD_PARTITIONING, ids=repr)
def test_bad_arguments_raise_value_error_in_the_caller_s_words(call, arguments, words, paths, tmp_path):
    with pytest.raises(ValueError) as raised:
        if call == "convert_bag":
            kq_tw.dask.convert_bag(paths, **arguments)
        else:
            kq_tw.dask.to_jsonl(paths, tmp_path / "records", **arguments)
    assert words in str(raised.value)
    assert not (tmp_path / "records").exists(), "nothing written"


def documented_recipe(name: str) -> str:
    """The line of the cluster recipe in docs/python.md that sets `name`."""
    text = (SOURCE_DIR / "docs" / "python.md").read_text()
    recipe = text[text.index("### On a real cluster"):]
    return next(line for line in recipe.splitlines() if line.startswith(f"{name} = "))


def test_documented_word_count_skips_failed_documents(client, paths, expected):
    bag = kq_tw.dask.convert_bag(paths, partition_size=50)
    scope = {"bag": bag}
    exec(documented_recipe("words"), scope)
    assert scope["words"] == sum(r["metadata"]["words"] for r in expected if r["status"] == "ok")
    exec(documented_recipe("failed"), scope)
    assert scope["failed"] == [paths[321]]


def test_to_jsonl_resume_keeps_the_parts_written_and_writes_the_missing_ones(client, paths, expected, tmp_path):
    out = tmp_path / "records"
    kq_tw.dask.to_jsonl(paths, out, npartitions=5)
    # What a run stopped after parts 0, 1 and 3 leaves.
    for i in (2, 4):
        os.unlink(out / f"part-{i:05d}.jsonl")
    kept = out / "part-00000.jsonl"
    before = os.stat(kept)
    written = kq_tw.dask.to_jsonl(paths, out, npartitions=5, resume=True)
    assert written == [str(out / f"part-{i:05d}.jsonl") for i in range(5)]
    assert sorted(os.listdir(out)) == [f"part-{i:05d}.jsonl" for i in range(5)]
    after = os.stat(kept)
    assert (after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns), "a present part is not rewritten"
    assert written_records(written) == expected
