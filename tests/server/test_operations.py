"""What an operator does to a running server: SIGHUP to rotate the access log
and change the token, a token file as people write them, and /health saying
whether conversions can be served."""
import os
import signal
import subprocess

import pytest

import harness
from harness import Server


def get(server, path, token=None):
    headers = {"Authorization": "Bearer " + token} if token else {}
    return server.request("GET", path, headers=headers)[0]


def logged(path, marker):
    """Lines of the log at path with marker in them, once there is one."""
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [line for line in f if marker in line] or None


def test_sighup_reopens_the_access_log():
    with harness.scratch_dir() as d:
        log = os.path.join(d, "access.log")
        with Server("--access-log", log) as server:
            get(server, "/before-rotation")
            assert harness.wait_for(lambda: logged(log, "/before-rotation"))
            os.rename(log, log + ".1")
            server.signal(signal.SIGHUP)
            assert harness.wait_for(lambda: os.path.exists(log)), "no new log after SIGHUP"
            get(server, "/after-rotation")
            assert harness.wait_for(lambda: logged(log, "/after-rotation"))
            assert not logged(log + ".1", "/after-rotation")
            assert not logged(log, "/before-rotation")
        assert server.process.returncode == 0


def test_sighup_reads_the_token_file_again():
    with harness.scratch_dir() as d:
        token_file = os.path.join(d, "token")
        with open(token_file, "w") as f:
            f.write("first-token\n")
        with Server("--token-file", token_file) as server:
            assert get(server, "/version", "first-token") == 200
            with open(token_file, "w") as f:
                f.write("second-token\n")
            server.signal(signal.SIGHUP)
            assert harness.wait_for(lambda: get(server, "/version", "second-token") == 200)
            assert get(server, "/version", "first-token") == 401
            # A file with no token keeps the one read before.
            os.remove(token_file)
            server.signal(signal.SIGHUP)
            assert "the token read before stays" in server.stderr_line()
            assert get(server, "/version", "second-token") == 200


@pytest.mark.parametrize("contents", [b"  abc\n", b"abc \r\n", b"\tabc\t\n", b" abc", b"abc\nsecond line\n"])
def test_blanks_at_either_end_of_the_token_line_are_not_the_token(contents):
    with harness.scratch_dir() as d:
        token_file = os.path.join(d, "token")
        with open(token_file, "wb") as f:
            f.write(contents)
        with Server("--token-file", token_file) as server:
            assert get(server, "/version", "abc") == 200
            assert get(server, "/version", "abcd") == 401


def test_a_folder_as_token_file_is_a_folder():
    with harness.scratch_dir() as d:
        result = subprocess.run([harness.TWSERVE, "--listen", "127.0.0.1:0", "--token-file", d],
                                capture_output=True, text=True, timeout=30)
    assert result.returncode == 1
    assert result.stderr == f"twserve: cannot read the token file {d}: Is a directory\n"
