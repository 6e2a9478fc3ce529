"""Load: 64 concurrent keep-alive clients, generated documents from 1 KiB to
4 MiB in mixed formats, a bounded number of requests. No error, every body
equal to twconv's, and the server's resident memory at the end within a few
MiB of what it was after the first hundred requests."""
import http.client
import os
import random
import threading
import time
import unittest

import harness
from harness import Server

CLIENTS = 64
# Fewer requests under the sanitizers, where everything runs several times slower.
REQUESTS = 320 if harness.SANITIZED else 2000
WARM_UP = 100
FORMATS = ["text", "html", "json", "markdown"]
# (size, how often it is asked for): mostly small documents, as in ingestion.
SIZES = [("1K", 30), ("4K", 25), ("16K", 20), ("64K", 12), ("256K", 7), ("1M", 4), ("4M", 2)]
RSS_SLACK_KIB = 6 * 1024


class Load(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = harness.scratch_dir()
        cls.documents = []  # (body, {format: expected})
        for seed, (size, _) in enumerate(SIZES, start=100):
            path = harness.twgen(os.path.join(cls.dir.name, f"d{seed}.tw"), size, seed)
            with open(path, "rb") as f:
                body = f.read()
            cls.documents.append((body, {fmt: harness.twconv(path, "-t", fmt) for fmt in FORMATS}))
        rng = random.Random(7)
        weights = [w for _, w in SIZES]
        cls.plan = [(rng.choices(range(len(SIZES)), weights)[0], rng.choice(FORMATS)) for _ in range(REQUESTS)]
        # The first hundred ask for every document in every format, the largest too.
        for i, (doc, fmt) in enumerate((d, f) for d in range(len(SIZES)) for f in FORMATS):
            cls.plan[i] = (doc, fmt)
        cls.server = Server("--threads", "8")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def run_requests(self, first, last):
        """Requests first..last-1 of the plan over CLIENTS keep-alive connections."""
        lock = threading.Lock()
        next_index = [first]
        failures = []
        served = [0]

        def client():
            conn = self.server.connection(timeout=60)
            try:
                while True:
                    with lock:
                        i = next_index[0]
                        if i >= last or failures:
                            return
                        next_index[0] += 1
                    doc, fmt = self.plan[i]
                    body, expected = self.documents[doc]
                    conn.request("PUT", f"/convert?format={fmt}", body=body)
                    response = conn.getresponse()
                    data = response.read()
                    with lock:
                        if response.status != 200:
                            failures.append(f"request {i}: status {response.status}: {data[:200]!r}")
                        elif data != expected[fmt]:
                            failures.append(f"request {i}: {SIZES[doc][0]} {fmt}: body differs from twconv's")
                        elif response.getheader("Connection") == "close":
                            failures.append(f"request {i}: the server closed a keep-alive connection")
                        else:
                            served[0] += 1
            except (OSError, http.client.HTTPException) as e:
                with lock:
                    failures.append(f"client: {e!r}")
            finally:
                conn.close()

        threads = [threading.Thread(target=client) for _ in range(CLIENTS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=300)
        self.assertFalse(any(t.is_alive() for t in threads), "a client did not finish")
        self.assertEqual(failures, [])
        self.assertEqual(served[0], last - first)

    def test_many_clients_mixed_documents_and_formats(self):
        started = time.monotonic()
        self.run_requests(0, WARM_UP)
        rss_warm = self.server.rss_kib()
        self.run_requests(WARM_UP, REQUESTS)
        rss_end = self.server.rss_kib()
        elapsed = time.monotonic() - started
        status = self.server.status_when(lambda s: s["requests"]["in_flight"] == 1)
        self.assertEqual(status["requests"]["failed"], 0)
        self.assertGreaterEqual(status["requests"]["served"], REQUESTS)
        print(f"\n{REQUESTS} requests from {CLIENTS} clients in {elapsed:.2f} s; "
              f"RSS {rss_warm} KiB after {WARM_UP}, {rss_end} KiB at the end")
        if harness.SANITIZED:
            print("RSS not compared: the sanitizer's own allocator keeps freed memory in quarantine")
        else:
            self.assertLess(rss_end - rss_warm, RSS_SLACK_KIB)


if __name__ == "__main__":
    unittest.main()
