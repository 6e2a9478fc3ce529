"""SIGTERM and SIGINT: the server stops accepting, every request in flight
completes, and it exits 0; past the grace period it stops anyway. And the
queue bound: with every worker busy, a request is turned away with 503."""
import os
import signal
import socket
import time
import unittest

import harness
from harness import Server, parse_response


def put_head(length, path=b"/convert"):
    return b"PUT " + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: %d\r\n\r\n" % length


def connect(server):
    return socket.create_connection((server.host, server.port), timeout=30 * harness.SLOW)


def read_response(s, timeout=30):
    """One whole response with a Content-Length from a socket."""
    s.settimeout(timeout * harness.SLOW)
    data = b""
    deadline = time.monotonic() + timeout * harness.SLOW
    while time.monotonic() < deadline:
        chunk = s.recv(1 << 20)
        if not chunk:
            break
        data += chunk
        head, sep, body = data.partition(b"\r\n\r\n")
        if sep:
            status, headers, _ = parse_response(data)
            if "content-length" in headers and len(body) >= int(headers["content-length"]):
                break
    return parse_response(data)


class Shutdown(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = harness.scratch_dir()
        cls.path = harness.twgen(os.path.join(cls.dir.name, "doc.tw"), "256K", 5)
        with open(cls.path, "rb") as f:
            cls.document = f.read()
        cls.expected = harness.twconv(cls.path, "-t", "html")

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_requests_in_flight_complete_and_the_exit_status_is_0(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), Server("--threads", "2") as server:
                # Eight requests with half their body sent: in flight.
                half = len(self.document) // 2
                clients = [connect(server) for _ in range(8)]
                for s in clients:
                    s.sendall(put_head(len(self.document), b"/convert?format=html") + self.document[:half])
                server.status_when(lambda st: st["requests"]["in_flight"] == 9)
                server.signal(sig)
                # No new connection is accepted once the server is stopping.
                refused = harness.wait_for(lambda: not _accepts(server))
                self.assertTrue(refused, "the server still accepts connections")
                for s in clients:
                    s.sendall(self.document[half:])
                for s in clients:
                    status, headers, body = read_response(s)
                    self.assertEqual(status, 200)
                    self.assertEqual(body, self.expected)
                    self.assertEqual(headers.get("connection"), "close")
                    s.close()
                code, err = server.wait(timeout=30)
                self.assertEqual(code, 0, err)

    def test_past_the_grace_period_the_server_stops_anyway(self):
        with Server("--grace", "0.5", "--min-body-rate", "0") as server:
            stuck = connect(server)
            stuck.sendall(put_head(len(self.document)) + self.document[:1000])
            server.status_when(lambda st: st["requests"]["in_flight"] == 2)
            started = time.monotonic()
            server.signal(signal.SIGTERM)
            code, err = server.wait(timeout=30)
            self.assertEqual(code, 0, err)
            self.assertLess(time.monotonic() - started, 10 * harness.SLOW)
            stuck.close()


def _accepts(server):
    try:
        with socket.create_connection((server.host, server.port), timeout=1):
            return True
    except OSError:
        return False


class QueueBound(unittest.TestCase):
    def test_a_full_queue_turns_requests_away_with_503_and_retry_after(self):
        document = harness.generated_bytes("16M", 9)
        with Server("--threads", "1", "--max-queue", "0") as server:
            # The one worker streams a large output to a client that does not
            # read it: it waits for room, busy.
            busy = connect(server)
            busy.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            busy.sendall(put_head(len(document), b"/convert?format=raw") + document)
            busy.settimeout(30 * harness.SLOW)
            self.assertTrue(busy.recv(12).startswith(b"HTTP/1.1 200"))
            status, headers, body = parse_response(server.raw(put_head(5) + b"hello"))
            self.assertEqual(status, 503)
            self.assertEqual(headers["retry-after"], "1")
            self.assertEqual(harness.error_of(body)["status"], 503)
            # The client leaves: its worker is free again.
            busy.close()
            ready = harness.wait_for(lambda: server.request("PUT", "/convert", b"")[0] == 200)
            self.assertTrue(ready)


if __name__ == "__main__":
    unittest.main()
