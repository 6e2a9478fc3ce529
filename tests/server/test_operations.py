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


with open(harness.SAMPLES[0], "rb") as f:
    DOCUMENT = f.read()


def put(length):
    return b"PUT /convert HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % length


# /health said ok while every spooled conversion failed with a 500, and that
# 500 showed the temporary folder's path.
@pytest.mark.parametrize("spool_above", ["0", "1M"])
def test_health_fails_while_the_temporary_folder_takes_no_file(spool_above):
    with harness.scratch_dir() as d:
        missing = os.path.join(d, "no-such-folder")
        with Server("--spool-above", spool_above, env={"TMPDIR": missing}) as server:
            status, _, body = harness.parse_response(server.raw(put(len(DOCUMENT)) + DOCUMENT))
            if spool_above == "0":  # the body itself goes to a temporary file
                assert status == 500
                assert missing not in harness.error_of(body)["error"]
                assert "the server's temporary folder" in harness.error_of(body)["error"]
            else:
                assert status == 200
            status, _, body = server.request("GET", "/health")
            assert status == 503
            assert harness.error_of(body)["error"] == "no temporary file can be made: No such file or directory"
            os.mkdir(missing)
            assert server.request("GET", "/health")[0] == 200


def test_health_while_stopping_is_an_error_like_every_other():
    with Server("--grace", "20") as server:
        keep_alive = server.connection()
        keep_alive.request("GET", "/health")
        assert keep_alive.getresponse().read() == b'{"status":"ok"}\n'
        # A request in flight keeps the server stopping, not stopped.
        held = server.raw_socket()
        held.sendall(put(len(DOCUMENT)) + DOCUMENT[:10])
        server.status_when(lambda s: s["requests"]["in_flight"] == 2)
        server.signal(signal.SIGTERM)
        assert harness.wait_for(lambda: not server.accepts()), "the server still accepts connections"
        keep_alive.request("GET", "/health")
        response = keep_alive.getresponse()
        assert response.status == 503
        assert response.getheader("Retry-After") == "1"
        assert harness.error_of(response.read()) == {"error": "the server is stopping", "status": 503}
        keep_alive.close()
        held.sendall(DOCUMENT[10:])
        assert harness.read_until_close(held, 20).startswith(b"HTTP/1.1 200")
        held.close()


# The help of /metrics said served was 2xx or 3xx, /status's docs 2xx.
def test_the_metrics_help_says_what_served_and_failed_count():
    with Server() as server:
        status, _, body = server.request("GET", "/metrics")
    assert status == 200
    help_of = dict(line[len("# HELP "):].split(" ", 1) for line in body.decode().splitlines()
                   if line.startswith("# HELP "))
    assert help_of["twserve_requests_served_total"] == "Requests answered with a 2xx status."
    assert help_of["twserve_requests_failed_total"] == "Requests answered with a 4xx or 5xx status, or cut off."


# The rule as documented: the token guards the paths of the API but /health;
# a path that is none of them is a 404 with or without it.
@pytest.mark.parametrize("method, path, status", [
    ("GET", "/health", 200), ("GET", "/nowhere", 404), ("GET", "/version", 401), ("GET", "/status", 401),
    ("GET", "/metrics", 401), ("PUT", "/convert", 401), ("GET", "/convert", 401),
])
def test_which_requests_need_the_token(method, path, status):
    with harness.scratch_dir() as d:
        token_file = os.path.join(d, "token")
        with open(token_file, "w") as f:
            f.write("the-token\n")
        with Server("--token-file", token_file) as server:
            assert server.request(method, path, body=b"" if method == "PUT" else None)[0] == status
