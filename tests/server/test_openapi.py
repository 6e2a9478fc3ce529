"""server/openapi.json against what twserve answers. The document served at
/openapi.json is the repository's file. For every documented path, method,
status and content type a request that produces it is made, and its status,
Content-Type, documented headers and (where a schema is given) the required
fields of its JSON are checked; HEAD is asked of every GET (HTTP's own rule:
the same status without a body). Methods a path does not document, and
paths not documented, must be answered with the 405 and 404 the document
describes, and the formats it lists must be exactly those the server takes."""
import json
import os
import re

import pytest

import harness
from harness import Server

DOCUMENT_PATH = os.environ["OPENAPI_DOCUMENT"]
with open(DOCUMENT_PATH, "rb") as f:
    DOCUMENT_BYTES = f.read()
DOCUMENT = json.loads(DOCUMENT_BYTES)
LETTER = os.path.join(harness.SAMPLES_DIR, "letter.tw")
with open(LETTER, "rb") as f:
    LETTER_BYTES = f.read()
TOKEN = "openapi-check-token"
METHODS = ["get", "put", "post", "delete", "patch", "options"]
MAX_BYTES = 64 * 1024


def resolve(node):
    """node with a $ref followed (within this document)."""
    while isinstance(node, dict) and "$ref" in node:
        target = DOCUMENT
        for part in node["$ref"].lstrip("#/").split("/"):
            target = target[part]
        node = target
    return node


def operations():
    for path, item in DOCUMENT["paths"].items():
        for method, operation in item.items():
            if method in METHODS:
                yield path, method, operation


def documented_responses():
    """(path, method, status, response object) for every documented answer."""
    for path, method, operation in operations():
        for status, response in operation["responses"].items():
            yield path, method, int(status), resolve(response)


FORMATS = resolve(DOCUMENT["components"]["parameters"]["format"])


class Servers:
    """The servers that produce every documented answer, started once."""

    def __init__(self, scratch):
        missing = os.path.join(scratch, "no-such-folder")
        token_file = os.path.join(scratch, "token")
        with open(token_file, "w") as f:
            f.write(TOKEN + "\n")
        self.plain = Server("--max-bytes", str(MAX_BYTES), "--max-header-bytes", "1K", "--header-timeout", "0.5")
        self.token = Server("--token-file", token_file)
        self.no_ui = Server("--no-ui")
        # Bodies go to a temporary file, in a folder that is not there.
        self.no_spool = Server("--spool-above", "0", env={"TMPDIR": missing})
        self.short = Server("--timeout", "0.001")

    def all(self):
        return [self.plain, self.token, self.no_ui, self.no_spool, self.short]


@pytest.fixture(scope="module")
def servers():
    with harness.scratch_dir() as scratch:
        made = Servers(scratch)
        try:
            yield made
        finally:
            for server in made.all():
                server.stop()


def raw_request(method, path, headers=b"", body=b""):
    return b"%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n%s" % (method.upper().encode(), path.encode(), headers, body)


def request(server, method, path, body=None, headers=None):
    """(status, headers with lower-case names, body)."""
    status, got, data = server.request(method.upper(), path, body=body, headers=headers)
    return status, {k.lower(): v for k, v in got.items()}, data


def raw(server, data, timeout=10.0):
    return harness.parse_response(server.raw(data, timeout=timeout))


def conversion_body(method):
    """A body and its headers for PUT (the document) or POST (a form)."""
    if method == "put":
        return LETTER_BYTES, {}
    boundary = "openapi-check"
    body = (b"--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"letter.tw\"\r\n"
            b"Content-Type: application/octet-stream\r\n\r\n%s\r\n--%s--\r\n"
            % (boundary.encode(), LETTER_BYTES, boundary.encode()))
    return body, {"Content-Type": "multipart/form-data; boundary=" + boundary}


def picture_form(png):
    """A form whose file field holds a picture."""
    boundary = "openapi-check"
    body = (b"--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"picture.png\"\r\n"
            b"Content-Type: application/octet-stream\r\n\r\n%s\r\n--%s--\r\n" % (boundary.encode(), png, boundary.encode()))
    return body, {"Content-Type": "multipart/form-data; boundary=" + boundary}


def answered_type(fmt):
    """The Content-Type the server answers a format with: text carries its charset."""
    return fmt["mediaType"] + ("" if fmt.get("binary") else "; charset=utf-8")


def produce(servers, path, method, status, content_type=None):
    """A request that should be answered with status (and content_type)."""
    convert = path == "/convert"
    if status == 200:
        if not convert:
            return request(servers.plain, method, path)
        fmt = next(f for f in FORMATS["x-formats"] if answered_type(f) == content_type)
        body, headers = conversion_body(method)
        return request(servers.plain, method, "/convert?format=" + fmt["name"], body, headers)
    if status == 400:
        if convert:
            body, headers = conversion_body(method)
            return request(servers.plain, method, "/convert?format=nonesuch", body, headers)
        return raw(servers.plain, raw_request(method, path + "%00"))
    if status == 401:
        body, headers = conversion_body(method) if convert else (None, {})
        return request(servers.token, method, path, body, headers)
    if status == 404:
        return request(servers.no_ui, method, path)
    if status == 406:
        body, headers = conversion_body(method)
        return request(servers.plain, method, path, body, {**headers, "Accept": "image/png"})
    if status == 408:  # the header never ends
        return raw(servers.plain, b"%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\n" % (method.upper().encode(), path.encode()))
    if status == 411:
        return raw(servers.plain, raw_request(method, path))
    if status == 413:
        return raw(servers.plain, raw_request(method, path, b"Content-Length: %d\r\n" % (MAX_BYTES + 1)))
    if status == 415:  # a picture, not a document
        png = b"\x89PNG\r\n\x1a\n" + bytes([0, 0, 0, 13]) + b"IHDR" + bytes(13)
        body, headers = (png, {}) if method == "put" else picture_form(png)
        return request(servers.plain, method, path, body, headers)
    if status == 431:
        return raw(servers.plain, raw_request(method, path, b"X-Filler: %s\r\n" % (b"x" * 2000)))
    if status == 500:
        body, headers = conversion_body(method)
        return request(servers.no_spool, method, path, body, headers)
    if status == 501:
        return raw(servers.plain, raw_request(method, path, b"Transfer-Encoding: gzip\r\n"))
    if status == 503:
        if path == "/health":
            return request(servers.no_spool, method, path)
        document = harness.generated_bytes("8M", 5)
        return request(servers.short, method, "/convert?format=html", document)
    raise AssertionError(f"no way to produce {status} for {method.upper()} {path}: add one")


def check_schema(schema, value, where):
    """The required fields, types and constants of a schema (a hand check)."""
    schema = resolve(schema)
    if "const" in schema:
        assert value == schema["const"], f"{where}: {value!r} is not {schema['const']!r}"
    kind = schema.get("type")
    types = {"object": dict, "string": str, "array": list, "boolean": bool}
    if kind in types:
        assert isinstance(value, types[kind]), f"{where}: {value!r} is not {kind}"
    if kind == "integer":
        assert isinstance(value, int) and not isinstance(value, bool), f"{where}: {value!r} is not integer"
    if kind == "number":
        assert isinstance(value, (int, float)) and not isinstance(value, bool), f"{where}: {value!r} is not number"
    if kind == "object":
        for name in schema.get("required", []):
            assert name in value, f"{where}: no {name!r}"
        for name, sub in schema.get("properties", {}).items():
            if name in value:
                check_schema(sub, value[name], f"{where}.{name}")


def cases():
    for path, method, status, response in documented_responses():
        for content_type in response.get("content") or {None: None}:
            yield pytest.param(path, method, status, content_type,
                               id=f"{method.upper()} {path} {status} {content_type or ''}".strip())


@pytest.mark.parametrize("path,method,status,content_type", list(cases()))
def test_every_documented_answer_is_what_the_server_gives(servers, path, method, status, content_type):
    response = resolve(DOCUMENT["paths"][path][method]["responses"][str(status)])
    got_status, headers, body = produce(servers, path, method, status, content_type)
    assert got_status == status, body[:300]
    if content_type is not None:
        assert headers.get("content-type") == content_type
        schema = response["content"][content_type].get("schema")
        if schema is not None and content_type.startswith("application/json"):
            check_schema(schema, json.loads(body), "body")
    for name in response.get("headers", {}):
        assert name.lower() in headers, f"no {name} header"


@pytest.mark.parametrize("path", sorted(p for p, item in DOCUMENT["paths"].items() if "get" in item))
def test_head_answers_as_get(servers, path):
    status, headers, body = request(servers.plain, "head", path)
    assert (status, body) == (200, b"")
    assert headers["content-type"] == next(iter(resolve(DOCUMENT["paths"][path]["get"]["responses"]["200"])["content"]))


def test_the_served_document_is_the_repository_file(servers):
    status, headers, body = request(servers.plain, "get", "/openapi.json")
    assert status == 200 and body == DOCUMENT_BYTES
    assert DOCUMENT["openapi"].startswith("3.1")


UNDOCUMENTED_PATHS = ["/nope", "/convert/more", "/ui/", "/ui/nope.js", "/openapi.yaml", "/index.html", "/health/"]


@pytest.mark.parametrize("path,method", [(p, m) for p, item in DOCUMENT["paths"].items()
                                         for m in METHODS if m not in item])
def test_an_undocumented_method_is_the_documented_405(servers, path, method):
    response = resolve(DOCUMENT["components"]["responses"]["MethodNotAllowed"])
    status, headers, body = request(servers.plain, method, path)
    assert status == 405
    assert headers["content-type"] in response["content"]
    harness.error_of(body)
    documented = [m.upper() for m in METHODS if m in DOCUMENT["paths"][path]]
    allowed = [m.strip() for m in headers["allow"].split(",")]
    assert [m for m in allowed if m != "HEAD"] == documented


@pytest.mark.parametrize("path", UNDOCUMENTED_PATHS)
@pytest.mark.parametrize("method", ["get", "post"])
def test_an_undocumented_path_is_the_documented_404(servers, path, method):
    assert path not in DOCUMENT["paths"]
    response = resolve(DOCUMENT["components"]["responses"]["NotFound"])
    status, headers, body = request(servers.plain, method, path, b"" if method == "post" else None)
    assert status == 404
    assert headers["content-type"] in response["content"]
    harness.error_of(body)


def test_the_formats_listed_are_those_the_server_takes(servers):
    names = [f["name"] for f in FORMATS["x-formats"]]
    status, _, body = request(servers.plain, "put", "/convert?format=nonesuch", LETTER_BYTES)
    expected = re.search(r"expected (.*)$", harness.error_of(body)["error"]).group(1)
    assert status == 400 and re.split(r", | or ", expected) == names
    # Every name the parameter takes (aliases too) converts, with the media type listed.
    media = {f["name"]: answered_type(f) for f in FORMATS["x-formats"]}
    media["md"] = media["markdown"]
    assert sorted(FORMATS["schema"]["enum"]) == sorted(media)
    for name, content_type in media.items():
        status, headers, _ = request(servers.plain, "put", "/convert?format=" + name, LETTER_BYTES)
        assert (status, headers["content-type"]) == (200, content_type), name
