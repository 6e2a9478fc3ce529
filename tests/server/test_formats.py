"""Every format and option over the samples, and generated documents large
enough to spool and to stream: the body equals twconv's output."""
import http.client
import os
import unittest
import uuid

import harness
from harness import Server

# (query parameters, twconv options); {name} is the sample's file name.
CASES = [
    ("format=text", ["-t", "text"]),
    ("format=html", ["-t", "html"]),
    ("format=json", ["-t", "json"]),
    ("format=markdown", ["-t", "markdown"]),
    ("format=md", ["-t", "md"]),
    ("format=raw", ["-t", "raw"]),
    ("format=text&codepage=850", ["-t", "text", "--codepage", "850"]),
    ("format=text&codepage=auto", ["-t", "text", "--codepage", "auto"]),
    ("format=json&force=1", ["-t", "json", "--force"]),
    ("format=html&codepage=1252", ["-t", "html", "--codepage", "1252"]),
    ("format=json&codepage=1252", ["-t", "json", "--codepage", "1252"]),
    ("format=text&commands=keep", ["-t", "text", "--commands", "keep"]),
    ("format=html&commands=keep", ["-t", "html", "--commands", "keep"]),
    ("format=markdown&commands=keep", ["-t", "markdown", "--commands", "keep"]),
    ("format=html&tables=false", ["-t", "html", "--no-tables"]),
    ("format=markdown&tables=0", ["-t", "markdown", "--no-tables"]),
    ("format=html&standalone=true&title={name}", ["-t", "html", "-s"]),
    ("format=html&standalone&tables=no&commands=keep&title={name}",
     ["-t", "html", "-s", "--no-tables", "--commands", "keep"]),
]

MEDIA_TYPES = {"text": "text/plain", "html": "text/html", "json": "application/json",
               "markdown": "text/markdown", "md": "text/markdown", "raw": "text/plain"}


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Formats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server("--threads", "4", "--spool-above", "64K")

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_every_format_and_option_over_the_samples(self):
        for sample in harness.SAMPLES:
            document = read(sample)
            name = os.path.basename(sample)
            for query, options in CASES:
                with self.subTest(sample=name, query=query):
                    status, headers, body = self.server.request(
                        "PUT", "/convert?" + query.format(name=name), document)
                    self.assertEqual(status, 200)
                    self.assertEqual(body, harness.twconv(sample, *options))
                    media = MEDIA_TYPES[query.split("&")[0].split("=")[1]]
                    self.assertEqual(headers["Content-Type"], media + "; charset=utf-8")
                    self.assertEqual(int(headers["X-Bytes-In"]), len(document))
                    self.assertEqual(int(headers["X-Chars-Out"]), len(body.decode("utf-8")))

    def test_another_type_of_file_is_refused_unless_forced(self):
        png = bytes([0x89]) + b"PNG\r\n\x1a\n" + bytes([0, 0, 0, 13]) + b"IHDR" + bytes(13)
        status, headers, body = self.server.request("PUT", "/convert?format=text", png)
        self.assertEqual(status, 415)
        self.assertTrue(headers["Content-Type"].startswith("application/json"))
        error = harness.error_of(body)
        self.assertEqual(error["status"], 415)
        self.assertIn("not a TotalWord document (PNG image data", error["error"])
        status, _, _ = self.server.request("PUT", "/convert?format=text&force=1", png)
        self.assertEqual(status, 200)

    def test_accept_chooses_the_format_without_a_format_parameter(self):
        sample = harness.SAMPLES[0]
        document = read(sample)
        cases = [
            (None, "text"),
            ("*/*", "text"),
            ("text/plain", "text"),
            ("text/html", "html"),
            ("application/json", "json"),
            ("text/markdown", "markdown"),
            ("application/json;q=0.5, text/markdown", "markdown"),
            ("image/png, text/html;q=0.1", "html"),
            ("Text/HTML", "html"),
        ]
        for accept, fmt in cases:
            with self.subTest(accept=accept):
                headers = {"Accept": accept} if accept else {}
                status, reply, body = self.server.request("PUT", "/convert", document, headers)
                self.assertEqual(status, 200)
                self.assertEqual(body, harness.twconv(sample, "-t", fmt))
                self.assertEqual(reply["Content-Type"], MEDIA_TYPES[fmt] + "; charset=utf-8")
        # A format parameter wins over Accept.
        status, _, body = self.server.request("PUT", "/convert?format=json", document, {"Accept": "text/html"})
        self.assertEqual(body, harness.twconv(sample, "-t", "json"))

    def test_post_takes_the_body_or_a_form_with_a_file_field(self):
        sample = harness.SAMPLES[-1]
        document = read(sample)
        status, _, body = self.server.request("POST", "/convert?format=json", document)
        self.assertEqual((status, body), (200, harness.twconv(sample, "-t", "json")))

        boundary = uuid.uuid4().hex
        name = os.path.basename(sample)
        form = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nignored\r\n"
                f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"{name}\"\r\n"
                f"Content-Type: application/octet-stream\r\n\r\n").encode() + document + \
               f"\r\n--{boundary}--\r\n".encode()
        status, _, body = self.server.request(
            "POST", "/convert?format=html&standalone=1", form,
            {"Content-Type": f"multipart/form-data; boundary={boundary}"})
        self.assertEqual(status, 200)
        # The form's file name is the page's title, as twconv's is the input's.
        self.assertEqual(body, harness.twconv(sample, "-t", "html", "-s"))

    def test_chunked_upload(self):
        sample = harness.SAMPLES[1]
        document = read(sample)
        conn = self.server.connection()
        try:
            pieces = (document[i:i + 700] for i in range(0, len(document), 700))
            conn.request("PUT", "/convert?format=html", body=pieces, encode_chunked=True)
            response = conn.getresponse()
            self.assertEqual(response.status, 200)
            self.assertEqual(response.read(), harness.twconv(sample, "-t", "html"))
        finally:
            conn.close()

    def test_large_documents_spool_and_large_outputs_stream(self):
        with harness.scratch_dir() as d:
            for size, seed, fmt in (("3M", 11, "raw"), ("2M", 12, "html"), ("200K", 13, "json"),
                                    ("1K", 14, "text")):
                path = harness.twgen(os.path.join(d, f"g{seed}.tw"), size, seed)
                expected = harness.twconv(path, "-t", fmt)
                with self.subTest(size=size, format=fmt):
                    conn = self.server.connection()
                    try:
                        conn.request("PUT", f"/convert?format={fmt}", body=read(path))
                        response = conn.getresponse()
                        body = response.read()
                        self.assertEqual(response.status, 200)
                        self.assertEqual(body, expected)
                        streamed = response.getheader("Transfer-Encoding") == "chunked"
                        self.assertEqual(streamed, len(expected) > 1 << 20)
                    finally:
                        conn.close()


if __name__ == "__main__":
    unittest.main()
