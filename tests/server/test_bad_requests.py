"""Bad requests: each gets its status (with a JSON error wherever the server
itself answers), and a good request right after it still works."""
import json
import socket
import subprocess
import time
import unittest

import harness
from harness import Server, parse_response

HEAD = b"Host: 127.0.0.1\r\n"

with open(harness.SAMPLES[0], "rb") as f:
    DOCUMENT = f.read()
EXPECTED_TEXT = harness.twconv(harness.SAMPLES[0])


def put(path=b"/convert", headers=b"", body=b""):
    return b"PUT " + path + b" HTTP/1.1\r\n" + HEAD + headers + b"\r\n" + body


def with_length(body, path=b"/convert", headers=b""):
    return put(path, headers + b"Content-Length: %d\r\n" % len(body), body)


class BadRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server("--max-bytes", "64K", "--max-header-bytes", "4K", "--header-timeout", "1",
                            "--min-body-rate", "4K", "--threads", "2")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def assert_good_request_works(self):
        status, _, body = self.server.request("PUT", "/convert", DOCUMENT)
        self.assertEqual(status, 200)
        self.assertEqual(body, EXPECTED_TEXT)

    # Rejected by the server itself: status and a JSON error.
    SERVER_CASES = [
        ("header fields over the cap", b"GET /health HTTP/1.1\r\n" + HEAD + b"X-Big: " + b"a" * 6000 + b"\r\n\r\n", 431),
        ("many header fields over the cap", b"GET /health HTTP/1.1\r\n" + HEAD + b"X-A: bbbbbbbb\r\n" * 400 + b"\r\n", 431),
        ("Content-Length over --max-bytes", put(headers=b"Content-Length: 1000000000000\r\n", body=b"x" * 100), 413),
        ("body over --max-bytes", with_length(b"x" * (70 * 1024)), 413),
        ("chunked body over --max-bytes", put(headers=b"Transfer-Encoding: chunked\r\n",
                                              body=(b"4000\r\n" + b"x" * 0x4000 + b"\r\n") * 5 + b"0\r\n\r\n"), 413),
        ("no length and not chunked", put(body=b"hello"), 411),
        ("unknown format", with_length(DOCUMENT, b"/convert?format=pdf"), 400),
        ("unknown parameter", with_length(DOCUMENT, b"/convert?colour=blue"), 400),
        ("unknown code page", with_length(DOCUMENT, b"/convert?codepage=1251"), 400),
        ("bad boolean", with_length(DOCUMENT, b"/convert?format=html&standalone=perhaps"), 400),
        ("standalone without html", with_length(DOCUMENT, b"/convert?standalone=1"), 400),
        ("bad commands value", with_length(DOCUMENT, b"/convert?commands=some"), 400),
        ("Accept names no format", with_length(DOCUMENT, headers=b"Accept: image/png\r\n"), 406),
        ("multipart without a boundary", put(b"/convert", b"Content-Type: multipart/form-data\r\n"
                                             b"Content-Length: 5\r\n", b"hello").replace(b"PUT", b"POST", 1), 400),
        ("multipart without a file field",
         b"POST /convert HTTP/1.1\r\n" + HEAD + b"Content-Type: multipart/form-data; boundary=XX\r\n"
         b"Content-Length: 58\r\n\r\n--XX\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nhi\r\n--XX--\r\n", 400),
    ]

    # Rejected by the HTTP library before the server sees a request: the
    # status only (its body is the library's own), or no reply at all.
    LIBRARY_CASES = [
        ("garbage request line", b"\x01\x02 garbage\r\n\r\n", {400, 0}),
        ("request line without a target", b"GARBAGE\r\n\r\n", {400, 0}),
        ("no HTTP version", b"GET /health\r\n\r\n", {400, 0}),
        ("unknown HTTP version", b"GET /health HTTP/9.9\r\n" + HEAD + b"\r\n", {505}),
        ("header past the library's memory", b"GET /health HTTP/1.1\r\n" + HEAD + b"X-Big: " + b"a" * 400000 + b"\r\n\r\n", {431}),
        ("negative Content-Length", put(headers=b"Content-Length: -5\r\n", body=b"hello"), {400}),
        ("Content-Length past 64 bits", put(headers=b"Content-Length: 99999999999999999999999\r\n", body=b"hi"), {400, 413}),
        ("broken chunk size", put(headers=b"Transfer-Encoding: chunked\r\n", body=b"zz\r\nhello\r\n0\r\n\r\n"), {400}),
        ("chunk longer than its size", put(headers=b"Transfer-Encoding: chunked\r\n", body=b"2\r\nhello\r\n0\r\n\r\n"), {400}),
    ]

    def test_rejected_by_the_server_with_a_json_error(self):
        for name, request, expected in self.SERVER_CASES:
            with self.subTest(name):
                status, headers, body = parse_response(self.server.raw(request, timeout=10))
                self.assertEqual(status, expected)
                self.assertTrue(headers["content-type"].startswith("application/json"))
                self.assertEqual(harness.error_of(body)["status"], expected)
                self.assert_good_request_works()

    def test_names_and_values_from_the_request_are_shown_on_one_line(self):
        cases = [
            ("parameter name", b"/convert?col%0Aour=blue", "unknown parameter 'col\\nour'"),
            ("parameter value", b"/convert?format=pd%0D%0Af", "unknown format 'pd\\x0d\\nf'"),
            ("path", b"/conv%09ert", "no such resource: /conv\\tert"),
            ("long value", b"/convert?format=" + b"x" * 3000, "unknown format '" + "x" * 98 + "..." + "x" * 98 + "'"),
        ]
        for name, target, shown in cases:
            with self.subTest(name):
                status, _, body = parse_response(self.server.raw(with_length(DOCUMENT, target), timeout=10))
                self.assertIn(status, {400, 404})
                self.assertTrue(harness.error_of(body)["error"].startswith(shown), harness.error_of(body)["error"])
                self.assert_good_request_works()

    # The conversion options twconv refuses (exit code 2) the server refuses
    # too (400), with the library's line for the rule: the query, twconv's
    # arguments, the start of the server's error.
    OPTION_RULES = [
        ("format=html", ["-t", "html"], None),
        ("format=md", ["-t", "md"], None),
        ("format=HTML", ["-t", "HTML"], "unknown format 'HTML'"),
        ("codepage=850", ["--codepage", "850"], None),
        ("codepage=0437", ["--codepage", "0437"], "unknown codepage '0437'"),
        ("codepage=%2B437", ["--codepage", "+437"], "unknown codepage '+437'"),
        ("codepage=%20437", ["--codepage", " 437"], "unknown codepage ' 437'"),
        ("format=html&standalone=1", ["-t", "html", "-s"], None),
        ("format=markdown&standalone=1", ["-t", "markdown", "-s"], "standalone applies to format=html only"),
        ("format=markdown&tables=false", ["-t", "markdown", "--no-tables"], None),
        ("format=text&tables=false", ["-t", "text", "--no-tables"],
         "tables=false applies to format=html and format=markdown only"),
        ("format=raw&tables=0", ["-t", "raw", "--no-tables"],
         "tables=false applies to format=html and format=markdown only"),
        ("format=text&tables=true", ["-t", "text"], None),
        # 4294968548 is 1252 plus 2^32: the whole number is taken, never wrapped.
        ("codepage=4294968548", ["--codepage", "4294968548"], "unknown codepage '4294968548'"),
        ("codepage=-437", ["--codepage", "-437"], "unknown codepage '-437'"),
        ("format=json&tables=false", ["-t", "json", "--no-tables"],
         "tables=false applies to format=html and format=markdown only"),
    ]

    def test_refuses_the_options_twconv_refuses(self):
        for query, args, error in self.OPTION_RULES:
            with self.subTest(query):
                refused = subprocess.run([harness.TWCONV, *args, harness.SAMPLES[0]], capture_output=True).returncode
                self.assertEqual(refused == 2, error is not None)
                status, _, body = parse_response(self.server.raw(with_length(DOCUMENT, b"/convert?" + query.encode()),
                                                                 timeout=10))
                if error is None:
                    self.assertEqual(status, 200)
                else:
                    self.assertEqual(status, 400)
                    self.assertTrue(harness.error_of(body)["error"].startswith(error), harness.error_of(body)["error"])

    def test_rejected_by_the_http_library(self):
        for name, request, expected in self.LIBRARY_CASES:
            with self.subTest(name):
                status, _, _ = parse_response(self.server.raw(request, timeout=10))
                self.assertIn(status, expected)
                self.assert_good_request_works()

    def test_body_shorter_than_its_length_then_a_disconnect(self):
        before = json.loads(self.server.request("GET", "/status")[2])
        for _ in range(20):
            with socket.create_connection((self.server.host, self.server.port), timeout=10) as s:
                s.sendall(put(headers=b"Content-Length: 50000\r\n", body=DOCUMENT[:100]))
        self.assert_good_request_works()
        after = self.server.status_when(
            lambda s: s["requests"]["failed"] >= before["requests"]["failed"] + 20
            and s["requests"]["in_flight"] == 1)
        self.assertEqual(after["requests"]["failed"], before["requests"]["failed"] + 20)
        self.assertEqual(after["requests"]["in_flight"], 1)  # the /status request itself

    def trickle(self, data, interval, limit_seconds, head=b""):
        """Sends head, then data a byte at a time until the server closes the
        connection; returns what came back and how many bytes of data went."""
        reply = b""
        sent = 0
        with socket.create_connection((self.server.host, self.server.port), timeout=10) as s:
            s.sendall(head)
            deadline = time.monotonic() + limit_seconds
            for byte in data:
                if time.monotonic() > deadline:
                    break
                try:
                    s.sendall(bytes([byte]))
                except (BrokenPipeError, ConnectionResetError):
                    break
                sent += 1
                s.settimeout(interval)
                try:
                    chunk = s.recv(4096)
                    reply += chunk
                    if not chunk:
                        break
                except (socket.timeout, TimeoutError):
                    pass
                except ConnectionResetError:
                    break
        return reply, sent

    def test_slow_header_is_cut_off_at_the_header_deadline(self):
        request = b"GET /health HTTP/1.1\r\n" + HEAD + b"X-Padding: " + b"p" * 200 + b"\r\n\r\n"
        started = time.monotonic()
        reply, sent = self.trickle(request, interval=0.1, limit_seconds=20)
        self.assertLess(sent, len(request))
        status, _, body = parse_response(reply)
        self.assertEqual(status, 408)
        self.assertEqual(harness.error_of(body)["status"], 408)
        self.assertLess(time.monotonic() - started, 15)
        self.assert_good_request_works()

    def test_idle_keep_alive_is_closed_without_a_reply_at_the_header_deadline(self):
        with socket.create_connection((self.server.host, self.server.port), timeout=10) as s:
            s.sendall(b"GET /health HTTP/1.1\r\n" + HEAD + b"\r\n")
            s.settimeout(10 * harness.SLOW)
            reply = s.recv(4096)
            self.assertTrue(reply.startswith(b"HTTP/1.1 200"))
            started = time.monotonic()
            rest = harness.read_until_close(s, 10 * harness.SLOW)
            self.assertEqual(rest, b"")
            self.assertLess(time.monotonic() - started, 8 * harness.SLOW)
        self.assert_good_request_works()

    def test_slow_body_is_cut_off_below_the_minimum_rate(self):
        body = DOCUMENT * 2
        reply, sent = self.trickle(body, interval=0.05, limit_seconds=20,
                                   head=put(headers=b"Content-Length: %d\r\n" % len(body)))
        self.assertLess(sent, len(body))
        status, _, response = parse_response(reply)
        self.assertEqual(status, 408)
        self.assertEqual(harness.error_of(response)["status"], 408)
        self.assert_good_request_works()


class ConnectionCap(unittest.TestCase):
    def test_a_connection_past_the_cap_waits_until_one_closes(self):
        request = b"GET /health HTTP/1.1\r\n" + HEAD + b"\r\n"
        with Server("--max-connections", "4", "--io-threads", "1") as server:
            held = [socket.create_connection((server.host, server.port), timeout=10) for _ in range(4)]
            try:
                for s in held:  # each is accepted and served
                    s.sendall(request)
                    self.assertTrue(s.recv(4096).startswith(b"HTTP/1.1 200"))
                with socket.create_connection((server.host, server.port), timeout=10) as waiting:
                    waiting.sendall(request)
                    waiting.settimeout(1)
                    with self.assertRaises((socket.timeout, TimeoutError)):
                        waiting.recv(4096)
                    held.pop().close()
                    waiting.settimeout(10 * harness.SLOW)
                    self.assertTrue(waiting.recv(4096).startswith(b"HTTP/1.1 200"))
            finally:
                for s in held:
                    s.close()


class ConversionTimeout(unittest.TestCase):
    def test_a_conversion_past_the_timeout_is_a_503(self):
        document = harness.generated_bytes("32M", 21)
        # A millisecond: far less output than the 1 MiB after which the
        # response would already be streaming, however fast the machine. A
        # time under a millisecond is a limit too, not none.
        for timeout in ("0.001", "0.0004"):
            with self.subTest(timeout=timeout), Server("--timeout", timeout) as server:
                status, _, body = server.request("PUT", "/convert?format=html", document, timeout=120)
                self.assertEqual(status, 503)
                self.assertIn("longer than", harness.error_of(body)["error"])
                self.assertEqual(server.request("GET", "/health")[0], 200)


if __name__ == "__main__":
    unittest.main()
