"""What the twserve tests share: starting the server on a free loopback port,
raw and ordinary HTTP requests with time limits, and twconv's output to
compare with.

The programs come from the environment the test command sets: TWSERVE,
TWCONV, TWGEN and SAMPLES_DIR.
"""
import http.client
import json
import os
import select
import signal
import socket
import subprocess
import tempfile
import time

TWSERVE = os.environ["TWSERVE"]
TWCONV = os.environ["TWCONV"]
TWGEN = os.environ["TWGEN"]
SAMPLES_DIR = os.environ["SAMPLES_DIR"]
# Set under the sanitizer builds: programs run several times slower there.
SANITIZED = bool(os.environ.get("KQ_SANITIZE"))
SLOW = 4 if SANITIZED else 1

SAMPLES = sorted(os.path.join(SAMPLES_DIR, n) for n in os.listdir(SAMPLES_DIR) if n.endswith(".tw"))


class Server:
    """A twserve process on 127.0.0.1, port chosen by the system."""

    def __init__(self, *args, start_timeout=10.0, env=None):
        """env: variables set for the server besides the test's own."""
        self.process = subprocess.Popen(
            [TWSERVE, "--listen", "127.0.0.1:0", *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env={**os.environ, **(env or {})})
        line = _read_line(self.process.stdout, start_timeout * SLOW)
        if not line.startswith("listening on "):
            self.process.kill()
            _, err = self.process.communicate(timeout=10)
            raise RuntimeError(f"twserve did not start: {line!r} {err.decode(errors='replace')}")
        host, port = line[len("listening on "):].strip().rsplit(":", 1)
        self.host, self.port = host, int(port)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def connection(self, timeout=30.0):
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout * SLOW)

    def request(self, method, path, body=None, headers=None, timeout=30.0):
        """One request on a new connection: (status, headers, body bytes)."""
        conn = self.connection(timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            conn.close()

    def raw(self, data, timeout=10.0, shut=False):
        """Sends bytes as they are and reads the reply until the server closes
        or the time is up; returns the bytes received."""
        with socket.create_connection((self.host, self.port), timeout=timeout * SLOW) as s:
            s.sendall(data)
            if shut:
                s.shutdown(socket.SHUT_WR)
            return read_until_close(s, timeout * SLOW)

    def raw_socket(self, timeout=30.0):
        """A new connection to the server, for the caller to close."""
        return socket.create_connection((self.host, self.port), timeout=timeout * SLOW)

    def accepts(self):
        """Whether the server takes a new connection."""
        try:
            with socket.create_connection((self.host, self.port), timeout=1):
                return True
        except OSError:
            return False

    def status_when(self, ready, timeout=10.0):
        """/status once ready(status) holds, or the last one read when the time
        is up. A request's counters are updated just after its response is
        sent, so a client can be a moment ahead of them."""
        last = None

        def read():
            nonlocal last
            last = json.loads(self.request("GET", "/status")[2])
            return ready(last)

        wait_for(read, timeout)
        return last

    def rss_kib(self):
        with open(f"/proc/{self.process.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS")

    def stderr_line(self, timeout=10.0):
        """The next line the server writes to stderr; empty when none comes
        in time."""
        return _read_line(self.process.stderr, timeout * SLOW)

    def signal(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)

    def wait(self, timeout=30.0):
        """The exit status and what the server wrote to stderr."""
        _, err = self.process.communicate(timeout=timeout * SLOW)
        return self.process.returncode, err.decode(errors="replace")

    def stop(self):
        """Stops the server with SIGTERM; raises unless it exits 0 (a
        sanitizer's report makes it exit otherwise)."""
        if self.process.returncode is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            _, err = self.process.communicate(timeout=30 * SLOW)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.communicate()
            raise RuntimeError("twserve did not stop on SIGTERM")
        if self.process.returncode != 0:
            raise RuntimeError(f"twserve exited {self.process.returncode}: {err.decode(errors='replace')}")


def wait_for(ready, timeout=10.0):
    """ready()'s value once it is true, or its last value when the time is up."""
    deadline = time.monotonic() + timeout * SLOW
    while True:
        value = ready()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.02)


def _read_line(stream, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    fd = stream.fileno()
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 1)
        if not chunk:
            break
        data += chunk
    return data.decode(errors="replace")


def read_until_close(s, timeout):
    deadline = time.monotonic() + timeout
    data = b""
    while time.monotonic() < deadline:
        s.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            chunk = s.recv(65536)
        except (socket.timeout, TimeoutError):
            break
        except ConnectionResetError:
            break
        if not chunk:
            break
        data += chunk
    return data


def parse_response(data):
    """(status, headers with lower-case names, body) of one raw response with
    a Content-Length; status 0 for no response."""
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    if not lines[0].startswith("HTTP/1."):
        return 0, {}, b""
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    if "content-length" in headers:
        body = body[:int(headers["content-length"])]
    return status, headers, body


def error_of(body):
    """The parsed JSON error body; raises when it is not one."""
    document = json.loads(body)
    if set(document) != {"error", "status"} or not isinstance(document["error"], str):
        raise ValueError(f"not an error body: {body!r}")
    return document


def twconv(path, *args):
    """twconv's output for a file."""
    return subprocess.run([TWCONV, *args, path], check=True, capture_output=True, timeout=120).stdout


def twgen(path, size, seed, mix="default"):
    subprocess.run([TWGEN, "--size", size, "--seed", str(seed), "--mix", mix, "-o", path],
                   check=True, timeout=120)
    return path


def generated_bytes(size, seed):
    """The bytes of a generated document, made in a folder removed after."""
    with scratch_dir() as d:
        with open(twgen(os.path.join(d, "doc.tw"), size, seed), "rb") as f:
            return f.read()


def scratch_dir():
    return tempfile.TemporaryDirectory(prefix="twserve-test-")
