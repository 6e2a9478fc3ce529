"""Helpers of the package's tests: the programs of the build, the samples,
generated documents."""

from __future__ import annotations

import concurrent.futures
import json
import os
import pathlib
import subprocess
from typing import List

SOURCE_DIR = pathlib.Path(os.environ.get("KQ_TW_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BIN_DIR = pathlib.Path(os.environ.get("KQ_TW_BIN_DIR", SOURCE_DIR / "build" / "bin"))
TWCONV = BIN_DIR / "twconv"
TWGEN = BIN_DIR / "twgen"
SAMPLES = sorted((SOURCE_DIR / "samples").glob("*.tw"))


def twconv(*args: str, check: bool = True) -> subprocess.CompletedProcess:
    """twconv run as a program; its output as bytes."""
    return subprocess.run([str(TWCONV), *args], capture_output=True, check=check, timeout=120)


def twconv_text(*args: str) -> str:
    return twconv(*args).stdout.decode("utf-8")


def twgen(path: pathlib.Path, size: str, seed: int, mix: str = "default") -> pathlib.Path:
    subprocess.run([str(TWGEN), "--size", size, "--seed", str(seed), "--mix", mix, "-o", str(path)],
                   check=True, timeout=120)
    return path


def generate_documents(folder: pathlib.Path, count: int, size: str = "4K") -> List[pathlib.Path]:
    """`count` documents of about `size`, each of its own seed and mix."""
    folder.mkdir(parents=True, exist_ok=True)
    mixes = ("default", "prose", "tables", "layouts", "plain")
    jobs = [(folder / f"doc{i:05d}.tw", size, i + 1, mixes[i % len(mixes)]) for i in range(count)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        return list(pool.map(lambda job: twgen(*job), jobs))


def without_timing(record: dict) -> dict:
    return {key: value for key, value in record.items() if key != "ms"}


def jsonl_records(text: str) -> List[dict]:
    return [json.loads(line) for line in text.splitlines() if line]
