"""twserve's own endpoints, the token, the access log, the command line and
keep-alive."""
import json
import os
import subprocess
import unittest

import harness
from harness import Server


class Endpoints(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server("--threads", "2")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_health(self):
        status, headers, body = self.server.request("GET", "/health")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"status": "ok"})

    def test_version_names_server_and_module(self):
        status, _, body = self.server.request("GET", "/version")
        self.assertEqual(status, 200)
        version = json.loads(body)
        self.assertEqual(set(version), {"twserve", "module"})
        expected = subprocess.run([harness.TWSERVE, "--version"], capture_output=True, text=True).stdout
        self.assertEqual(f"twserve {version['twserve']}\n", expected)
        self.assertTrue(version["module"])

    def test_status_counts_a_conversion(self):
        with open(harness.SAMPLES[0], "rb") as f:
            document = f.read()
        # An earlier test's request is counted when the server is done with
        # it, which may be after its client has the answer: start from a
        # server with nothing else in flight.
        before = self.server.status_when(lambda s: s["requests"]["in_flight"] == 1)
        self.assertEqual(self.server.request("PUT", "/convert", document)[0], 200)
        # The /status request that read `before` is served in between.
        served = before["requests"]["served"] + 2
        after = self.server.status_when(
            lambda s: s["requests"]["served"] >= served and s["requests"]["in_flight"] == 1)
        for key in ("version", "module", "uptime_seconds", "requests", "bytes", "latency_ms"):
            self.assertIn(key, after)
        self.assertEqual(set(after["latency_ms"]), {"p50", "p90", "p99", "max"})
        # Each /status read while waiting is served too; none has a body.
        self.assertGreaterEqual(after["requests"]["served"], served)
        self.assertEqual(after["requests"]["failed"], before["requests"]["failed"])
        self.assertEqual(after["bytes"]["in"], before["bytes"]["in"] + len(document))
        self.assertGreater(after["bytes"]["out"], before["bytes"]["out"])
        self.assertEqual(after["requests"]["in_flight"], 1)  # this request
        self.assertGreater(after["latency_ms"]["max"], 0)

    def test_metrics_in_prometheus_text_format(self):
        status, headers, body = self.server.request("GET", "/metrics")
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/plain; version=0.0.4"))
        names = set()
        for line in body.decode().splitlines():
            if line.startswith("# TYPE "):
                names.add(line.split()[2])
            elif line and not line.startswith("#"):
                name, value = line.rsplit(" ", 1)
                float(value)
                self.assertIn(name.split("{")[0].removesuffix("_sum").removesuffix("_count"), names)
        for name in ("twserve_requests_served_total", "twserve_requests_failed_total",
                     "twserve_requests_in_flight", "twserve_requests_queued", "twserve_bytes_in_total",
                     "twserve_bytes_out_total", "twserve_conversion_seconds", "twserve_uptime_seconds"):
            self.assertIn(name, names)

    def test_unknown_path_and_wrong_methods(self):
        cases = [
            ("GET", "/nowhere", 404, None),
            ("GET", "/convert", 405, "PUT, POST"),
            ("DELETE", "/convert", 405, "PUT, POST"),
            ("POST", "/health", 405, "GET, HEAD"),
            ("PUT", "/status", 405, "GET, HEAD"),
        ]
        for method, path, expected, allow in cases:
            with self.subTest(method=method, path=path):
                status, headers, body = self.server.request(method, path)
                self.assertEqual(status, expected)
                self.assertEqual(harness.error_of(body)["status"], expected)
                if allow:
                    self.assertEqual(headers["Allow"], allow)

    def test_keep_alive_serves_many_requests_on_one_connection(self):
        conn = self.server.connection()
        try:
            with open(harness.SAMPLES[0], "rb") as f:
                document = f.read()
            for i in range(20):
                if i % 2:
                    conn.request("PUT", "/convert?format=json", body=document)
                else:
                    conn.request("GET", "/health")
                response = conn.getresponse()
                response.read()
                self.assertEqual(response.status, 200)
                self.assertNotEqual(response.getheader("Connection"), "close")
        finally:
            conn.close()


class Token(unittest.TestCase):
    TOKEN = "s3cret-token-value"

    @classmethod
    def setUpClass(cls):
        cls.dir = harness.scratch_dir()
        token_file = os.path.join(cls.dir.name, "token")
        with open(token_file, "w") as f:
            f.write(cls.TOKEN + "\n")
        cls.log = os.path.join(cls.dir.name, "access.log")
        cls.server = Server("--token-file", token_file, "--access-log", cls.log)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def test_every_path_but_health_needs_the_token(self):
        cases = [
            ({}, 401),
            ({"Authorization": "Bearer wrong"}, 401),
            ({"Authorization": "Bearer " + self.TOKEN[:-1]}, 401),
            ({"Authorization": "Bearer " + self.TOKEN + "x"}, 401),
            ({"Authorization": "Basic " + self.TOKEN}, 401),
            ({"Authorization": "Bearer " + self.TOKEN}, 200),
            ({"Authorization": "bearer " + self.TOKEN}, 200),
        ]
        for path in ("/version", "/status", "/metrics"):
            for headers, expected in cases:
                with self.subTest(path=path, headers=headers):
                    status, reply_headers, body = self.server.request("GET", path, headers=headers)
                    self.assertEqual(status, expected)
                    if expected == 401:
                        self.assertEqual(harness.error_of(body)["status"], 401)
                        self.assertEqual(reply_headers["WWW-Authenticate"], "Bearer")
        self.assertEqual(self.server.request("GET", "/health")[0], 200)

    def test_conversion_needs_the_token(self):
        with open(harness.SAMPLES[0], "rb") as f:
            document = f.read()
        self.assertEqual(self.server.request("PUT", "/convert", document)[0], 401)
        status, _, body = self.server.request("PUT", "/convert", document,
                                              {"Authorization": "Bearer " + self.TOKEN})
        self.assertEqual(status, 200)
        self.assertEqual(body, harness.twconv(harness.SAMPLES[0]))

    def test_access_log_has_a_line_per_request_and_never_the_token(self):
        marker = "/nowhere-for-the-log"
        self.server.request("GET", marker, headers={"Authorization": "Bearer " + self.TOKEN})
        self.server.request("GET", marker + "?x=1")
        def logged():
            with open(self.log) as f:
                lines = [line for line in f if marker in line]
            return lines if len(lines) >= 2 else None

        # A request's line is written just after its response is sent.
        lines = harness.wait_for(logged)
        self.assertEqual(len(lines or []), 2)
        for line in lines:
            self.assertIn('"GET ' + marker + '" 404 ', line)
        with open(self.log) as f:
            self.assertNotIn(self.TOKEN, f.read())


class CommandLine(unittest.TestCase):
    def run_twserve(self, *args):
        return subprocess.run([harness.TWSERVE, *args], capture_output=True, text=True, timeout=30)

    def test_help_and_version(self):
        for flag in ("--help", "--version"):
            result = self.run_twserve(flag)
            self.assertEqual(result.returncode, 0)
            self.assertIn("twserve", result.stdout)

    def test_usage_errors_exit_2_with_one_line(self):
        for args in (["--listen", "nowhere"], ["--listen", "127.0.0.1:70000"], ["--max-bytes", "lots"],
                     ["--timeout", "-1"], ["--header-timeout", "0"], ["--bogus"]):
            with self.subTest(args=args):
                result = self.run_twserve(*args)
                self.assertEqual(result.returncode, 2)
                self.assertTrue(result.stderr.startswith("twserve: "))

    def test_startup_errors_exit_1(self):
        with harness.scratch_dir() as d:
            empty = os.path.join(d, "empty")
            open(empty, "w").close()
            for args in (["--token-file", os.path.join(d, "missing")], ["--token-file", empty],
                         ["--access-log", os.path.join(d, "no", "such", "dir")]):
                with self.subTest(args=args):
                    result = self.run_twserve("--listen", "127.0.0.1:0", *args)
                    self.assertEqual(result.returncode, 1)
                    self.assertTrue(result.stderr.startswith("twserve: "))

    def test_a_port_in_use_exits_1(self):
        with Server() as first:
            result = self.run_twserve("--listen", f"127.0.0.1:{first.port}")
            self.assertEqual(result.returncode, 1)
            self.assertIn("cannot listen", result.stderr)


if __name__ == "__main__":
    unittest.main()
