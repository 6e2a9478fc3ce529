"""The text of a document in each output format, as one comparable form: a
list of items, ["line", text] for each line and ["page"] for each page
break.

- text format: each line end ends a line; a form feed is a page break that
  ends the line it is on, and the line end after it (which ended the line
  holding the page) makes no further line.
- json: each paragraph is a line (its runs' text joined), each page block a
  page; command blocks are lines when command lines are kept, else left out.
- html: each <p> is a line, each table row a line (its cells joined by tabs),
  each <hr class="tw-page"> a page (read from the browser, see
  tests/browser/chromium.py).
- markdown: rendered to HTML by cmark-gfm (tables and strikethrough on),
  then the same as html: paragraphs, table rows and thematic breaks. Any
  other element (a heading, a list, a quote, code, a link) is reported as
  "unknown": text that turned into markup."""

import html.parser
import json
import re
import subprocess

CMARK_GFM = "/usr/bin/cmark-gfm"


def text_items(text):
    items, line, after_page = [], [], False
    for ch in text:
        if ch == "\n":
            if not (after_page and not line):
                items.append(["line", "".join(line)])
            line, after_page = [], False
        elif ch == "\f":
            if line:
                items.append(["line", "".join(line)])
            line, after_page = [], True
            items.append(["page"])
        else:
            line.append(ch)
            after_page = False
    if line:
        items.append(["line", "".join(line)])
    return items


def json_items(document, keep_commands):
    items = []
    for block in document["blocks"]:
        kind = block["type"]
        if kind == "paragraph":
            items.append(["line", "".join(run["text"] for run in block["runs"])])
        elif kind == "page":
            items.append(["page"])
        elif kind == "command" and keep_commands:
            items.append(["line", block["text"]])
    return items


def expected_tables(document, keep_commands, stops=None):
    """The tables a renderer should make, from the json document model: runs
    of two or more consecutive lines under one layout that has tab stops
    (the same layout applied again goes on with a run), each line holding at
    least two tabs. Each table is its rows, each row
    its tab fields. When `stops` is a list, the kinds of the tab stops of
    each table's layout are appended to it."""
    tables, run, run_layout = [], [], None
    layout_has_tabs = {}
    # What a layout is, apart from its number and type size: the same layout
    # applied again goes on with a table.
    layout_content = {}
    layout_stops = {}

    def close():
        nonlocal run, run_layout
        if len(run) >= 2:
            tables.append(run)
            if stops is not None:
                stops.append(layout_stops[run_layout])
        run, run_layout = [], None

    for block in document["blocks"]:
        kind = block["type"]
        if kind == "layout":
            layout_has_tabs[block["index"]] = bool(block["tabs"])
            layout_stops[block["index"]] = [t["kind"] for t in block["tabs"]]
            layout_content[block["index"]] = json.dumps(
                [block["align"], block["indent"], block["spacing"], block["tabs"]], sort_keys=True)
            if not run or layout_content[block["index"]] != layout_content.get(run_layout):
                close()
        elif kind == "paragraph":
            text = "".join(r["text"] for r in block["runs"])
            layout = block["layout"]
            if layout_has_tabs.get(layout) and text.count("\t") >= 2:
                if run and layout_content.get(layout) != layout_content.get(run_layout):
                    close()
                run.append(text.split("\t"))
                run_layout = layout
            else:
                close()
        elif kind == "command":
            if keep_commands:
                close()
        else:
            close()
    close()
    return tables


def whole_text(text):
    """Text with every run of line ends and page breaks as one line end: what
    the innerText of a whole page can be compared with."""
    return re.sub(r"[\n\f]+", "\n", text).strip("\n")


class _MarkdownHtml(html.parser.HTMLParser):
    """The blocks of cmark-gfm's HTML."""

    INLINE = {"strong", "em", "del", "u", "sup", "sub", "br"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.items, self.tables = [], []
        self.row_items = set()  # indexes of the items that are table rows
        self.depth = 0          # inside a top-level block
        self.block = None
        self.text = []
        self.cells, self.rows = [], []
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if self.block is None:
            self.block = tag
            self.depth = 0
            self.text, self.rows = [], []
            if tag == "hr":
                self.items.append(["page"])
                self.block = None
                return
            if tag not in ("p", "table"):
                self.items.append(["unknown", tag])
        elif self.block == "table":
            if tag == "tr":
                self.cells = []
            elif tag in ("td", "th"):
                self.cell = []
            elif tag not in ("thead", "tbody") and tag not in self.INLINE:
                self.items.append(["unknown", tag])
        elif self.block == "p" and tag not in self.INLINE:
            self.items.append(["unknown", tag])
        if tag == self.block:
            self.depth += 1

    def handle_endtag(self, tag):
        if self.block is None:
            return
        if self.block == "table":
            if tag in ("td", "th"):
                self.cells.append("".join(self.cell))
                self.cell = None
            elif tag == "tr":
                self.rows.append(self.cells)
                self.row_items.add(len(self.items))
                self.items.append(["line", "\t".join(self.cells)])
        if tag == self.block:
            self.depth -= 1
            if self.depth == 0:
                if tag == "p":
                    self.items.append(["line", "".join(self.text)])
                elif tag == "table":
                    self.tables.append(self.rows)
                self.block = None

    def handle_data(self, data):
        if self.block == "table":
            if self.cell is not None:
                self.cell.append(data)
        elif self.block is not None:
            self.text.append(data)


def markdown_html(markdown):
    done = subprocess.run([CMARK_GFM, "--unsafe", "-e", "table", "-e", "strikethrough"],
                          input=markdown.encode(), capture_output=True, check=True)
    return done.stdout.decode()


def markdown_items(markdown):
    """Items and tables of a Markdown document as a GFM reader sees it, and
    the set of indexes of the items that are table rows."""
    parser = _MarkdownHtml()
    parser.feed(markdown_html(markdown))
    parser.close()
    return parser.items, parser.tables, parser.row_items


def first_difference(a, b):
    """A short message naming the first item where two lists differ."""
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return "item %d: %r != %r" % (i, x, y)
    if len(a) != len(b):
        return "lengths %d != %d (next: %r)" % (len(a), len(b), (a[len(b):] or b[len(a):])[:1])
    return None


def load_json(text):
    return json.loads(text)
