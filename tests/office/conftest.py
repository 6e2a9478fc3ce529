"""Where the programs and the samples are, from CTest's environment."""
import os
import subprocess

import pytest

BIN = os.environ.get("KQ_TW_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
SOURCE = os.environ.get("KQ_TW_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
BIN = os.path.abspath(BIN)
TWCONV = os.path.join(BIN, "twconv")
TWGEN = os.path.join(BIN, "twgen")
SAMPLES = sorted(os.path.join(SOURCE, "samples", n) for n in os.listdir(os.path.join(SOURCE, "samples"))
                 if n.endswith(".tw"))


def twconv(*args):
    done = subprocess.run([TWCONV, *args], capture_output=True)
    assert done.returncode == 0, "twconv %s: exit %d: %s" % (" ".join(args), done.returncode, done.stderr)
    return done.stdout


def twgen(path, seed, mix, size):
    subprocess.run([TWGEN, "--size", size, "--seed", str(seed), "--mix", mix, "-o", path], check=True)
    return path


@pytest.fixture(scope="session")
def work(tmp_path_factory):
    return tmp_path_factory.mktemp("office")
