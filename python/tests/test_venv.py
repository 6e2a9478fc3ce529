"""The package installed from the checkout into a fresh virtual environment,
as docs/python.md says, imports and converts a sample."""

from __future__ import annotations

import os
import subprocess

from support import SAMPLES, SOURCE_DIR, twconv_text


def test_install_into_a_new_venv_converts_a_sample(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], check=True, timeout=120)
    # The CMake build folder is kept between runs in the test's own folder,
    # so that a rerun builds only what changed.
    work = os.environ.get("KQ_TW_TEST_WORK_DIR", str(tmp_path))
    env = {**os.environ, "KQ_TW_CMAKE_BUILD_DIR": os.path.join(work, "pip-cmake"),
           "CMAKE_BUILD_PARALLEL_LEVEL": "6", "PIP_NO_CACHE_DIR": "1"}
    env.pop("PYTHONPATH", None)
    install = subprocess.run([str(venv / "bin" / "pip"), "install", "--no-build-isolation", "--no-index", "-q",
                              str(SOURCE_DIR)], capture_output=True, text=True, timeout=280, env=env)
    assert install.returncode == 0, install.stdout + install.stderr

    script = ("import kq_tw, sys; print(kq_tw.__file__, file=sys.stderr); "
              "sys.stdout.buffer.write(kq_tw.convert(sys.argv[1]).content.encode())")
    run = subprocess.run([str(venv / "bin" / "python"), "-c", script, str(SAMPLES[0])], capture_output=True,
                         timeout=60, env=env, cwd=str(tmp_path))
    assert run.returncode == 0, run.stderr.decode()
    assert run.stderr.decode().startswith(str(venv)), "imported from the environment, not the build"
    assert run.stdout.decode() == twconv_text(str(SAMPLES[0]))
