"""The docx and odt packages read back by their own readers: python-docx and
odfpy see every paragraph (and every header and footer line) with the
alignment, indents, line spacing, type size, tab stops, page breaks and
runs that twconv's json blocks have; every package passes the zip
integrity test, every XML part of it parses, and the same document gives
the same bytes twice."""

import json
import os
import sys
from xml.dom import minidom

import pytest

sys.path.insert(0, os.path.dirname(__file__))
from conftest import SAMPLES, twconv, twgen  # noqa: E402
import office_view  # noqa: E402

MIXES = ["default", "prose", "tables", "layouts", "plain", "tables,attributes=60",
         "prose,accents=40", "dots=400,table=300,blank=100", "list=500,table=500,cross=50"]
READERS = {"docx": office_view.docx_view, "odt": office_view.odt_view}


def generated(work, count, sizes=("1K", "3K", "8K")):
    docs = []
    for seed in range(1, count + 1):
        mix = MIXES[seed % len(MIXES)]
        size = sizes[(seed // len(MIXES)) % len(sizes)]
        docs.append(twgen(str(work / ("gen-%03d.tw" % seed)), seed, mix, size))
    return docs


def converted(work, doc, fmt, *options):
    out = str(work / (os.path.basename(doc) + "." + fmt))
    twconv("-t", fmt, *options, "-o", out, doc)
    return out


def compare(expected, seen, where):
    assert len(seen["body"]) == len(expected["body"]), "%s: %d paragraphs, the model has %d" % (
        where, len(seen["body"]), len(expected["body"]))
    for i, (e, s) in enumerate(zip(expected["body"], seen["body"])):
        assert s == e, "%s: paragraph %d" % (where, i)
    assert seen["headers"] == expected["headers"], "%s: headers and footers" % where


def check_document(work, doc, fmt):
    expected = office_view.json_view(twconv("-t", "json", doc).decode(), one_decimal=fmt == "docx")
    compare(expected, READERS[fmt](converted(work, doc, fmt)), "%s as %s" % (doc, fmt))


@pytest.mark.parametrize("fmt", sorted(READERS))
@pytest.mark.parametrize("sample", SAMPLES, ids=os.path.basename)
def test_a_sample_reads_back_as_its_paragraphs(work, sample, fmt):
    check_document(work, sample, fmt)


@pytest.mark.parametrize("fmt", sorted(READERS))
def test_generated_documents_of_every_mix_read_back_as_their_paragraphs(work, fmt):
    for doc in generated(work, 3 * len(MIXES)):
        check_document(work, doc, fmt)


@pytest.mark.parametrize("fmt", sorted(READERS))
def test_every_part_of_generated_packages_parses_and_the_bytes_repeat(work, fmt):
    for doc in generated(work, 300, sizes=("1K", "2K", "4K")):
        first = converted(work, doc, fmt)
        with open(first, "rb") as f:
            bytes_once = f.read()
        again = twconv("-t", fmt, "-o", "-", doc)
        assert again == bytes_once, "%s as %s: the bytes differ from one run to the next" % (doc, fmt)
        parts = office_view.package_parts(first)
        if fmt == "odt":
            assert list(parts)[0] == "mimetype" and parts["mimetype"] == b"application/vnd.oasis.opendocument.text"
        for name, data in parts.items():
            if name.endswith(".xml") or name.endswith(".rels"):
                try:
                    minidom.parseString(data)
                except Exception as e:  # the parser's own message says where
                    raise AssertionError("%s as %s: %s does not parse: %s" % (doc, fmt, name, e))


@pytest.mark.parametrize("fmt", sorted(READERS))
def test_kept_command_lines_are_paragraphs_of_their_own(work, fmt):
    # With --commands keep each command line is one more paragraph with its
    # text; the others, and the headers and footers, are as without.
    for doc in SAMPLES + generated(work, len(MIXES)):
        expected = office_view.json_view(twconv("-t", "json", doc).decode(), one_decimal=fmt == "docx")
        kept = READERS[fmt](converted(work, doc, fmt, "--commands", "keep"))
        commands = [p for p in kept["body"] if "".join(t for t, _, _ in p["runs"]).lstrip(" ").startswith("..")]
        blocks = [b for b in json.loads(twconv("-t", "json", doc))["blocks"] if b["type"] == "command"]
        assert len(commands) == len(blocks), doc
        rest = [p for p in kept["body"] if p not in commands]
        assert [p["runs"] for p in rest] == [p["runs"] for p in expected["body"]], doc
        assert kept["headers"] == expected["headers"], doc


def long_paragraphs(work):
    """Markup characters, spaces, tabs and attribute toggles everywhere, and
    paragraphs (a header line among them) longer than the model holds at
    once, which reach the renderer as they come: one of them moves its left
    indent to the first tab stop near its end, so that its opening shows
    the indents in force at its end, as the json block does."""
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "property"))
    import random
    import markup_docs
    rng = random.Random(7)
    long_line = b"".join(markup_docs.line_bytes(rng) + b" " for _ in range(3000))
    doc = markup_docs.document(3)
    # A header line is kept up to 256 KiB of XML: this one, without
    # toggles, passes the model's 64 KiB and fits.
    header = b"".join(b"word%d  " % i for i in range(10000))
    indented_at_end = b"x\t" + b"a" * (70 * 1024) + b"\x08\x04\x03\x08" + b"b\x14\r\n"
    body = b"..HEAD1OR\r\n" + header + b"\x14\r\n" + long_line + b"\x14\r\n" + indented_at_end
    path = work / "long.tw"
    path.write_bytes(doc.replace(b"..LAYOUT001\r\n", b"..LAYOUT001\r\n" + body, 1))
    docs = [str(path)]
    for seed in range(1, 6):
        p = work / ("markup-%d.tw" % seed)
        p.write_bytes(markup_docs.document(seed))
        docs.append(str(p))
    return docs


@pytest.mark.parametrize("fmt", sorted(READERS))
def test_markup_spaces_and_long_paragraphs_read_back(work, fmt):
    for doc in long_paragraphs(work):
        check_document(work, doc, fmt)
