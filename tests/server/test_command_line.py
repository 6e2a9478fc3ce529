"""twserve's command line: the bounds of its counts and sizes (a usage error,
exit 2, that names the bound), a system that will not start the workers
(exit 1, not an abort), and the endpoints its help lists."""
import json
import os
import re
import resource
import subprocess

import pytest

import harness
from harness import Server


def run_twserve(*args, preexec_fn=None):
    return subprocess.run([harness.TWSERVE, "--listen", "127.0.0.1:0", *args], capture_output=True, text=True,
                          timeout=60 * harness.SLOW, stdin=subprocess.DEVNULL, preexec_fn=preexec_fn)


@pytest.mark.parametrize("args, message", [
    (["--threads", "100000"], "--threads: Value 100000 not in range 0 to 4096"),
    (["--threads", "4097"], "--threads: Value 4097 not in range 0 to 4096"),
    (["--max-queue", "18446744073709551615"], "--max-queue: Value 18446744073709551615 not in range 0 to 1048576"),
    (["--max-queue", "1048577"], "--max-queue: Value 1048577 not in range 0 to 1048576"),
    (["--io-threads", "65"], "--io-threads: Value 65 not in range 0 to 64"),
    (["--max-connections", "65537"], "--max-connections: Value 65537 not in range 1 to 65536"),
    (["--max-bytes", "0"], "--max-bytes must be at least 1"),
    (["--max-header-bytes", "255"], "--max-header-bytes must be at least 256"),
    (["--max-bytes", "0x10"], "--max-bytes: expected a size such as 64K or 256M, got '0x10'"),
])
def test_a_value_past_its_bound_is_a_usage_error_that_names_the_bound(args, message):
    result = run_twserve(*args)
    assert (result.returncode, result.stderr.splitlines()[0]) == (2, "twserve: " + message)


@pytest.mark.parametrize("args", [
    ["--threads", "1"], ["--max-queue", "1048576"], ["--max-queue", "0"], ["--max-bytes", "1"],
    ["--max-header-bytes", "256"],
])
def test_the_bounds_themselves_are_taken(args):
    with Server(*args) as server:
        assert server.request("GET", "/health")[0] == 200


@pytest.mark.skipif(harness.SANITIZED, reason="the sanitizers reserve more address space than the limit")
def test_workers_the_system_will_not_start_are_a_startup_error():
    # 4096 threads' stacks do not fit in 1 GiB of address space.
    def limit_address_space():
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))

    result = run_twserve("--threads", "4096", preexec_fn=limit_address_space)
    assert result.returncode == 1
    assert result.stderr.startswith("twserve: cannot start 4096 worker threads: "), result.stderr


def test_the_help_lists_every_endpoint_the_server_answers():
    """The paths of server/openapi.json (test_openapi.py checks them against
    the server) are the footer's, the page's assets as /ui/."""
    help_text = subprocess.run([harness.TWSERVE, "--help"], capture_output=True, text=True, check=True).stdout
    footer = help_text[help_text.index("\nEndpoints:\n"):]
    listed = set(re.findall(r"^  (?:GET|PUT\|POST) (/\S*)", footer, re.M))
    with open(os.environ["OPENAPI_DOCUMENT"]) as f:
        documented = set(json.load(f)["paths"])
    assets = {p for p in documented if p.startswith("/ui/")}
    assert listed == documented - assets
    assert "/ui/" in footer
    with Server() as server:
        for path in sorted(listed):
            assert server.request("GET", path)[0] != 404, path
