"""Requests a proxy in front and the server could read differently, or that
the server must refuse as a whole: each gets one JSON error and, where what
follows cannot be told from a next request, the connection is closed."""
import pytest

import harness
from harness import Server

HOST = b"Host: 127.0.0.1\r\n"
SMUGGLED = b"GET /health HTTP/1.1\r\n" + HOST + b"\r\n"

with open(harness.SAMPLES[0], "rb") as f:
    DOCUMENT = f.read()


@pytest.fixture(scope="module")
def server():
    with Server("--threads", "2", "--header-timeout", "2") as s:
        yield s


def one_response(data):
    """(status, headers, body) of the only response in data; fails when
    anything follows it."""
    status, headers, body = harness.parse_response(data)
    assert status, f"no response: {data[:200]!r}"
    head_end = data.index(b"\r\n\r\n") + 4
    rest = data[head_end + int(headers.get("content-length", len(data) - head_end)):]
    assert rest == b"", f"more than one response: {data!r}"
    return status, headers, body


def convert(headers, body=b"", method=b"PUT"):
    return method + b" /convert HTTP/1.1\r\n" + HOST + headers + b"\r\n" + body


# The body the library reads is the first Content-Length's: the rest would be
# taken for a second request.
@pytest.mark.parametrize("lengths", [(5, 5 + len(SMUGGLED)), (5 + len(SMUGGLED), 5), (0, 5)])
def test_content_lengths_that_differ_are_refused_and_the_connection_closed(server, lengths):
    headers = b"".join(b"Content-Length: %d\r\n" % n for n in lengths)
    status, headers, body = one_response(server.raw(convert(headers, b"hello" + SMUGGLED)))
    assert status == 400
    assert harness.error_of(body)["error"] == "the request has Content-Length headers that differ"
    assert headers["connection"] == "close"


def test_equal_content_lengths_are_one(server):
    lengths = b"Content-Length: %d\r\n" % len(DOCUMENT) * 2
    status, _, body = one_response(server.raw(convert(lengths + b"Connection: close\r\n", DOCUMENT), timeout=10))
    assert status == 200
    assert body == harness.twconv(harness.SAMPLES[0])


# Transfer codings the library does not read as chunks: it would read the
# body until the connection closes, and the client would wait for an answer.
@pytest.mark.parametrize("encoding", [b"chunked ", b"chunked, chunked", b"gzip", b"gzip, chunked", b"identity"])
def test_a_transfer_encoding_other_than_chunked_is_refused_at_once(server, encoding):
    request = convert(b"Transfer-Encoding: " + encoding + b"\r\n", b"5\r\nhello\r\n0\r\n\r\n")
    status, headers, body = one_response(server.raw(request, timeout=10))
    assert status == 501
    assert harness.error_of(body)["status"] == 501
    assert headers["connection"] == "close"


@pytest.mark.parametrize("headers, status", [
    (b"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", 501),
    (b"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 400),
])
def test_two_framings_are_refused(server, headers, status):
    reply_status, reply_headers, body = one_response(server.raw(convert(headers, b"5\r\nhello\r\n0\r\n\r\n")))
    assert reply_status == status
    assert harness.error_of(body)["status"] == status
    assert reply_headers["connection"] == "close"


@pytest.mark.parametrize("encoding", [b"chunked", b"Chunked", b"CHUNKED"])
def test_chunked_in_any_case_is_read(server, encoding):
    chunks = b"%x\r\n" % len(DOCUMENT) + DOCUMENT + b"\r\n0\r\n\r\n"
    request = convert(b"Transfer-Encoding: " + encoding + b"\r\nConnection: close\r\n", chunks)
    status, _, body = one_response(server.raw(request, timeout=10))
    assert status == 200
    assert body == harness.twconv(harness.SAMPLES[0])


# Errors the HTTP library answered itself came with their status line and
# header twice.
@pytest.mark.parametrize("request_bytes", [
    b"GET /health HTTP/1.1\r\n\r\n",
    b"PUT /convert HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
])
def test_a_request_without_host_gets_one_json_error(server, request_bytes):
    status, _, body = one_response(server.raw(request_bytes))
    assert status == 400
    assert harness.error_of(body)["error"] == "an HTTP/1.1 request needs a Host header"


def test_http_1_0_needs_no_host(server):
    status, _, body = one_response(server.raw(b"GET /health HTTP/1.0\r\n\r\n"))
    assert status == 200
    assert body == b'{"status":"ok"}\n'


# A NUL cut the path or a parameter short where the library hands it over:
# /convert%00x was /convert, format=html%00x was html.
@pytest.mark.parametrize("target", [
    b"/convert%00x", b"/convert?format=html%00x", b"/convert?title=a%00b", b"/convert?form%00at=html",
    b"/health%00x", b"/convert\x00x", b"/health\x00/x",
])
def test_a_nul_in_the_target_is_refused(server, target):
    method = b"GET " if target.startswith(b"/health") else b"PUT "
    request = method + target + b" HTTP/1.1\r\n" + HOST + b"Content-Length: %d\r\n\r\n" % len(DOCUMENT) + DOCUMENT
    status, _, body = one_response(server.raw(request))
    assert status == 400
    assert harness.error_of(body)["error"] == "the request target has a NUL byte in it"


@pytest.mark.parametrize("target", [b"/convert?title=%2500", b"/convert?title=a%20b", b"/convert?title=a+b"])
def test_escapes_that_are_no_nul_are_taken(server, target):
    request = b"PUT " + target + b" HTTP/1.1\r\n" + HOST + b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(DOCUMENT)
    status, _, body = one_response(server.raw(request + DOCUMENT))
    assert status == 200
    assert body == harness.twconv(harness.SAMPLES[0])


def test_a_blank_in_the_target_is_refused(server):
    status, headers, body = one_response(server.raw(b"GET /health x HTTP/1.1\r\n" + HOST + b"\r\n"))
    assert status == 400
    assert harness.error_of(body)["error"] == "the request target has a blank in it"
    assert headers["connection"] == "close"


def form(*parts):
    """A multipart/form-data POST of (name, content) parts."""
    body = b"".join(b"--XX\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"f%d.tw\"\r\n"
                    b"Content-Type: application/octet-stream\r\n\r\n%s\r\n" % (name, i, content)
                    for i, (name, content) in enumerate(parts)) + b"--XX--\r\n"
    return (b"POST /convert HTTP/1.1\r\n" + HOST + b"Content-Type: multipart/form-data; boundary=XX\r\n"
            b"Connection: close\r\nContent-Length: %d\r\n\r\n" % len(body) + body)


LARGE = harness.generated_bytes("200K", 3)  # more than one piece of the form's reading


# Both files' bytes were joined into one document.
@pytest.mark.parametrize("parts, count", [
    ([(b"file", DOCUMENT), (b"file", DOCUMENT)], 2),
    ([(b"file", b""), (b"file", DOCUMENT)], 2),
    ([(b"file", DOCUMENT), (b"other", b"x"), (b"file", b"y"), (b"file", DOCUMENT)], 3),
    ([(b"file", LARGE), (b"file", LARGE)], 2),
])
def test_a_form_with_more_than_one_file_field_is_refused(server, parts, count):
    status, _, body = one_response(server.raw(form(*parts), timeout=30))
    assert status == 400
    assert harness.error_of(body)["error"] == f'the form has {count} "file" fields: send one'


@pytest.mark.parametrize("parts, document", [
    ([(b"file", DOCUMENT)], harness.SAMPLES[0]),
    ([(b"other", b"x"), (b"file", DOCUMENT), (b"note", b"y")], harness.SAMPLES[0]),
])
def test_a_form_with_one_file_field_is_converted(server, parts, document):
    status, _, body = one_response(server.raw(form(*parts), timeout=30))
    assert status == 200
    assert body == harness.twconv(document)


def test_a_large_file_field_in_many_pieces_is_one(server):
    with harness.scratch_dir() as d:
        path = f"{d}/large.tw"
        with open(path, "wb") as f:
            f.write(LARGE)
        expected = harness.twconv(path)
    status, _, body = one_response(server.raw(form((b"file", LARGE)), timeout=30))
    assert status == 200
    assert body == expected
