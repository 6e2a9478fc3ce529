"""What a standalone page takes from the request, the title parameter and a
form's file name, is UTF-8 in the page as it declares: each byte that is
not part of a well-formed sequence is U+FFFD, as in the JSON replies. Its
title is otherwise the form's file name, else "document"."""
import os
import re
import uuid

import pytest

import harness
from harness import Server

LETTER = os.path.join(harness.SAMPLES_DIR, "letter.tw")
with open(LETTER, "rb") as f:
    LETTER_BYTES = f.read()
PAGE = "/convert?format=html&standalone=1"


@pytest.fixture(scope="module")
def server():
    with Server() as s:
        yield s


def form_with_file(file_name):
    boundary = uuid.uuid4().hex.encode()
    body = (b"--" + boundary + b"\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + file_name +
            b"\"\r\nContent-Type: application/octet-stream\r\n\r\n" + LETTER_BYTES +
            b"\r\n--" + boundary + b"--\r\n")
    return body, {"Content-Type": "multipart/form-data; boundary=" + boundary.decode()}


def page_title(body):
    page = body.decode("utf-8")  # strict: the page says it is UTF-8
    return re.search(r"<title>(.*)</title>", page).group(1)


@pytest.mark.parametrize("title, shown", [
    ("%FF%FE", "\ufffd\ufffd"),
    ("caf%C3%A9", "caf\u00e9"),
    ("caf%C3", "caf\ufffd"),
    ("%ED%A0%80", "\ufffd\ufffd\ufffd"),  # a surrogate's encoding
    ("%C0%AF", "\ufffd\ufffd"),  # an overlong "/"
    ("%F0%9F%93%84", "\U0001f4c4"),
])
def test_the_title_parameter(server, title, shown):
    status, _, body = server.request("PUT", PAGE + "&title=" + title, LETTER_BYTES)
    assert (status, page_title(body)) == (200, shown)


@pytest.mark.parametrize("file_name, shown", [
    (b"a\xffb.tw", "a\ufffdb.tw"),
    (b"\xe9t\xe9.tw", "\ufffdt\ufffd.tw"),
    ("r\u00e9sum\u00e9.tw".encode(), "r\u00e9sum\u00e9.tw"),
])
def test_a_form_file_name_is_the_default_title(server, file_name, shown):
    body, headers = form_with_file(file_name)
    status, _, page = server.request("POST", PAGE, body, headers)
    assert (status, page_title(page)) == (200, shown)


def test_a_body_without_a_name_is_titled_document(server):
    status, _, body = server.request("PUT", PAGE, LETTER_BYTES)
    assert (status, page_title(body)) == (200, "document")
