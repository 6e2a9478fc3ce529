"""--min-body-rate cuts off a body that trickles, after a grace of five
seconds: a small body on a link slower than the rate is not cut off."""
import socket
import time

import pytest

import harness
from harness import Server

DOCUMENT = harness.generated_bytes("20K", 12)


def upload_at(server, body, step, interval):
    """PUT /convert with body sent step bytes every interval seconds; the raw
    reply."""
    with server.raw_socket() as s:
        s.sendall(b"PUT /convert HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                  b"Content-Length: %d\r\n\r\n" % len(body))
        try:
            for at in range(0, len(body), step):
                s.sendall(body[at:at + step])
                time.sleep(interval)
        except (BrokenPipeError, ConnectionResetError):
            pass  # cut off: the reply says why
        return harness.read_until_close(s, 10 * harness.SLOW)


# 20 KB at about 10 KB/s: two seconds, slower than each rate. It was cut off
# with a 408 after about a second.
@pytest.mark.parametrize("rate", ["16K", "64K", "1M"])
def test_a_small_body_slower_than_the_rate_is_taken(rate):
    with harness.scratch_dir() as d:
        path = f"{d}/doc.tw"
        with open(path, "wb") as f:
            f.write(DOCUMENT)
        expected = harness.twconv(path)
    with Server("--min-body-rate", rate, "--threads", "1") as server:
        status, _, body = harness.parse_response(upload_at(server, DOCUMENT, 1024, 0.1))
    assert status == 200
    assert body == expected
