"""Seeded documents whose text is full of Markdown and HTML syntax, with
character attributes switched at random places (inside words, next to
punctuation and spaces, across tabs), under a layout with tab stops so that
some of it lands in table cells."""

import os
import random

# Bytes that toggle bold, italic, underline, strikethrough; and superscript
# and subscript, which take turns.
TOGGLES = [b"\x12", b"\x1f", b"\x1d", b"\x1c", b"\x19", b"\x18"]

LINES = [
    "# heading", "## two", "#hash", "* item", "- item", "+ item", "1. one", "12) twelve",
    "123456789. many", "> quote", ">> deeper", "```fence", "~~~fence", "    four spaces",
    "  two spaces", "| a | b |", "a|b|c", "|---|---|", "[link](http://x.y)", "![image](z.png)",
    "<b>bold</b>", "<div>block</div>", "<!-- comment -->", "&amp; &copy; &#65; & alone",
    "back\\slash\\", "*star* and **two**", "_under_ and __two__", "~~strike~~ ~one~",
    "`code` and ``two``", "---", "***", "___", "===", "- - -", "Setext", "<http://a.b>",
    "trailing spaces  ", "trailing tab\t", "www.example.com", "foo_bar_baz", "2*3*4=24",
    "Price: 5.00.", "end with a dot.", "(parens) [brackets] {braces}", "a\\*b\\_c",
    "\"quoted\" 'single'", "1.5 and 2)", "\\# not a heading", "[^1]: note", "- [ ] task",
    "Term\t: definition", "x\ty\tz", "\t| cell\t*\t#", "\t  spaced  \t<td>\t&lt;",
    "caf\x82 na\x8bve \x9c5", "\xff\xffno-break edges\xff", "!", "?", ":", "\t\t",
]


def line_bytes(rng):
    text = rng.choice(LINES)
    if rng.random() < 0.3:
        text += " " + rng.choice(LINES)
    raw = text.encode("latin-1")
    out = bytearray()
    for i in range(len(raw) + 1):
        if rng.random() < 0.12:
            out += rng.choice(TOGGLES)
        if i < len(raw):
            out.append(raw[i])
    return bytes(out)


def document(seed):
    rng = random.Random(seed)
    body = bytearray(b"..LAYOUT001\r\n")
    for _ in range(rng.randint(10, 60)):
        if rng.random() < 0.1:
            body += b"\x14\r\n"  # an empty line
        body += line_bytes(rng) + b"\x14\r\n"
    body += b"..LYT +++LIFETREE\r\n"
    body += b"LYT 001;MR\\0B;/4B;+02;+0A;<14;!20;.30;\rLD6;TS10;RP0;\r"
    return bytes(body) + b"\x1a"


def write(out_dir, count):
    paths = []
    for seed in range(1, count + 1):
        path = os.path.join(out_dir, "markup-%03d.tw" % seed)
        with open(path, "wb") as f:
            f.write(document(seed))
        paths.append(path)
    return paths
