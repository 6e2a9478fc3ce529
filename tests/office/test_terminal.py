"""twconv writes a binary package to standard output only when it is no
terminal: to a terminal it is a usage error (exit 2) that says what to do;
to a pipe, with -o and with --output-dir the package is written."""

import os
import subprocess
import sys
import zipfile

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from conftest import SAMPLES, TWCONV  # noqa: E402


@pytest.mark.parametrize("fmt", ["docx", "odt"])
def test_a_package_to_a_terminal_is_a_usage_error(fmt):
    leader, follower = os.openpty()
    try:
        done = subprocess.run([TWCONV, "-t", fmt, SAMPLES[0]], stdout=follower, stderr=subprocess.PIPE,
                              timeout=60)
    finally:
        os.close(follower)
    os.set_blocking(leader, False)
    try:
        shown = os.read(leader, 4096)
    except OSError:  # nothing written, the other end closed (EIO) or nothing yet
        shown = b""
    os.close(leader)
    assert done.returncode == 2
    assert b"-t %s writes a binary file: give -o FILE or --output-dir DIR, or redirect standard output" % (
        fmt.encode()) in done.stderr
    assert shown == b"", "nothing reaches the terminal"


@pytest.mark.parametrize("fmt", ["docx", "odt"])
def test_a_package_goes_to_a_pipe_a_file_and_a_folder(tmp_path, fmt):
    piped = subprocess.run([TWCONV, "-t", fmt, SAMPLES[0]], capture_output=True, check=True).stdout
    out = tmp_path / ("one." + fmt)
    subprocess.run([TWCONV, "-t", fmt, "-o", str(out), SAMPLES[0]], check=True)
    assert out.read_bytes() == piped
    subprocess.run([TWCONV, "-q", "-t", fmt, "--output-dir", str(tmp_path / "dir"), os.path.basename(SAMPLES[0])],
                   check=True, cwd=os.path.dirname(SAMPLES[0]))
    written = tmp_path / "dir" / (os.path.splitext(os.path.basename(SAMPLES[0]))[0] + "." + fmt)
    assert written.read_bytes() == piped
    with zipfile.ZipFile(out) as z:
        assert z.testzip() is None
