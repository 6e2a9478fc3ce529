"""The paragraphs of a document as a word processor shows them, read three
ways: from twconv's json blocks (what the docx and odt packages should
show), from a docx package through python-docx, and from an odt package
through odfpy. Each view is a dict:

  body:    the body's paragraphs in order, each a dict of align ("left",
           "right", "center", "justify"), left, right, first (twips),
           spacing (twips, 0 for single), size (points, 0 if none), tabs
           [(kind, position in twips, decimal character or None)],
           break_before (a page break before it) and runs [(text, attributes
           as a sorted tuple, size)] with adjacent runs that show alike
           joined;
  headers: {(footer?, "odd"|"even"): [paragraphs]}.

Where a package cannot show what the model has, the json view says what it
shows instead: superscript and subscript both on show as superscript."""

import json
import zipfile
from decimal import Decimal
from fractions import Fraction

import docx
from docx.oxml.ns import qn
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_LINE_SPACING, WD_TAB_ALIGNMENT
from odf import opendocument, teletype  # noqa: F401  (teletype: odfpy's own text reading)
from odf.namespaces import FONS, STYLENS, TEXTNS

EMU_PER_TWIP = 635


def joined(runs):
    out = []
    for text, attrs, size in runs:
        if not text:
            continue
        if out and out[-1][1] == attrs and out[-1][2] == size:
            out[-1] = (out[-1][0] + text, attrs, size)
        else:
            out.append((text, attrs, size))
    return out


# ---------------------------------------------------------------- json

def shown_attrs(attrs):
    attrs = set(attrs)
    if "superscript" in attrs:
        attrs.discard("subscript")
    return tuple(sorted(attrs))


def json_paragraph(block, break_before, align=None):
    size = block["size"]
    tabs = []
    return {
        "align": align or block["align"],
        "left": block["indent"]["left"],
        "right": block["indent"]["right"],
        "first": block["indent"]["first"],
        "spacing": block["spacing"],
        "size": size,
        "tabs": tabs,
        "break_before": break_before,
        "runs": joined([(r["text"], shown_attrs(r.get("attrs", [])), r.get("size", size))
                        for r in block["runs"]]),
    }


def decimal_char(char):
    """A decimal stop aligns on a comma or else on a point."""
    return "," if char == "," else "."


def json_view(text, one_decimal=False):
    """The view of twconv -t json's output (command lines dropped).
    one_decimal: every decimal stop aligns on the first one's character,
    as a docx package has one for the whole document."""
    blocks = json.loads(text)["blocks"]
    first = next((t["char"] for b in blocks if b["type"] == "layout" for t in b["tabs"]
                  if t["kind"] == "decimal"), ".")
    body, lines = [], {}
    tabs, pending, page = [], None, False
    for b in blocks:
        kind = b["type"]
        if kind == "layout":
            tabs = [(t["kind"], t["position"],
                     decimal_char(first if one_decimal else t["char"]) if t["kind"] == "decimal" else None)
                    for t in b["tabs"]]
        elif kind == "page":
            page = True
        elif kind == "command" and b["kind"] in ("header", "footer"):
            letter = b["placement"][:1].upper()
            pages = {"E": "even", "O": "odd"}.get(letter, "every")
            pending = (b["kind"] == "footer", pages, b["number"] or 0, b["align"])
        elif kind == "paragraph":
            if pending is not None:
                footer, pages, number, align = pending
                p = json_paragraph(b, False, align)
                p["tabs"] = tabs
                lines[(footer, pages, number)] = p
                pending = None
                continue
            p = json_paragraph(b, page)
            p["tabs"] = tabs
            page = False
            body.append(p)
    headers = {}
    differ = any(pages != "every" for (_, pages, _) in lines)
    for footer in (False, True):
        if not any(f == footer for (f, _, _) in lines):
            continue
        for pages in (("odd", "even") if differ else ("odd",)):
            chosen = {}
            for (f, p, number), line in sorted(lines.items(), key=lambda kv: (kv[0][2], kv[0][1] != "every")):
                if f == footer and p in ("every", pages):
                    chosen[number] = line
            headers[(footer, pages)] = [chosen[n] for n in sorted(chosen)]
    return {"body": body, "headers": headers}


# ---------------------------------------------------------------- docx

ALIGNS = {None: "left", WD_ALIGN_PARAGRAPH.LEFT: "left", WD_ALIGN_PARAGRAPH.RIGHT: "right",
          WD_ALIGN_PARAGRAPH.CENTER: "center", WD_ALIGN_PARAGRAPH.JUSTIFY: "justify"}
TAB_KINDS = {WD_TAB_ALIGNMENT.LEFT: "left", WD_TAB_ALIGNMENT.RIGHT: "right",
             WD_TAB_ALIGNMENT.CENTER: "center", WD_TAB_ALIGNMENT.DECIMAL: "decimal"}


def twips(length):
    assert length % EMU_PER_TWIP == 0, length
    return length // EMU_PER_TWIP


def inherited(paragraph, get):
    """A paragraph property: its own, else its style's (and the style's
    bases)."""
    value = get(paragraph.paragraph_format)
    style = paragraph.style
    while value is None and style is not None:
        value = get(style.paragraph_format)
        style = style.base_style
    return value


def style_size(paragraph):
    style = paragraph.style
    while style is not None:
        if style.font.size is not None:
            return round(style.font.size.pt)
        style = style.base_style
    return 0


def docx_tabs(paragraph, decimal):
    chain = []
    style = paragraph.style
    while style is not None:
        chain.insert(0, style.paragraph_format.tab_stops)
        style = style.base_style
    chain.append(paragraph.paragraph_format.tab_stops)
    stops = {}
    for level in chain:
        for t in level:
            pos = twips(t.position)
            if t.alignment == WD_TAB_ALIGNMENT.CLEAR:
                stops.pop(pos, None)
            else:
                kind = TAB_KINDS[t.alignment]
                stops[pos] = (kind, pos, decimal if kind == "decimal" else None)
    return [stops[p] for p in sorted(stops)]


def docx_paragraph(p, decimal):
    pf = p.paragraph_format
    rule = inherited(p, lambda f: f.line_spacing_rule)
    spacing = 0
    if rule == WD_LINE_SPACING.EXACTLY:
        spacing = twips(inherited(p, lambda f: f.line_spacing))
    base = style_size(p)
    # The paragraph mark's size, which python-docx does not model.
    size = base
    mark = p._p.pPr.find(qn("w:rPr")) if p._p.pPr is not None else None
    sz = mark.find(qn("w:sz")) if mark is not None else None
    if sz is not None:
        size = int(sz.get(qn("w:val"))) // 2
    runs = []
    for r in p.runs:
        attrs = set()
        if r.bold:
            attrs.add("bold")
        if r.italic:
            attrs.add("italic")
        if r.underline:
            attrs.add("underline")
        if r.font.strike:
            attrs.add("strikethrough")
        if r.font.superscript:
            attrs.add("superscript")
        if r.font.subscript:
            attrs.add("subscript")
        rsize = round(r.font.size.pt) if r.font.size is not None else base
        runs.append((r.text, tuple(sorted(attrs)), rsize))
    first = inherited(p, lambda f: f.first_line_indent)
    return {
        "align": ALIGNS[inherited(p, lambda f: f.alignment)],
        "left": twips(inherited(p, lambda f: f.left_indent) or 0),
        "right": twips(inherited(p, lambda f: f.right_indent) or 0),
        "first": twips(first or 0),
        "spacing": spacing,
        "size": size,
        "tabs": docx_tabs(p, decimal),
        "break_before": bool(pf.page_break_before),
        "runs": joined(runs),
    }


def docx_lines(part, decimal):
    """A header's or footer's lines; a part that holds only the one bare
    paragraph a part must have holds none."""
    paragraphs = part.paragraphs
    if len(paragraphs) == 1 and paragraphs[0]._p.pPr is None and not paragraphs[0].runs:
        return []
    return [docx_paragraph(p, decimal) for p in paragraphs]


def docx_view(path):
    d = docx.Document(path)
    settings = d.settings.element
    symbol = settings.find("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}decimalSymbol")
    decimal = symbol.get("{http://schemas.openxmlformats.org/wordprocessingml/2006/main}val") \
        if symbol is not None else "."
    body = [docx_paragraph(p, decimal) for p in d.paragraphs]
    headers = {}
    section = d.sections[0]
    differ = d.settings.odd_and_even_pages_header_footer
    for footer in (False, True):
        default = section.footer if footer else section.header
        if default.is_linked_to_previous:
            continue
        headers[(footer, "odd")] = docx_lines(default, decimal)
        if differ:
            even = section.even_page_footer if footer else section.even_page_header
            headers[(footer, "even")] = docx_lines(even, decimal)
    return {"body": body, "headers": headers}


# ---------------------------------------------------------------- odt

ODT_ALIGNS = {None: "left", "start": "left", "left": "left", "end": "right", "right": "right",
              "center": "center", "justify": "justify"}
ODT_TABS = {"left": "left", "right": "right", "center": "center", "char": "decimal", None: "left"}


def points_twips(value):
    assert value.endswith("pt"), value
    t = Fraction(Decimal(value[:-2])) * 20
    assert t.denominator == 1, value
    return int(t)


class OdtStyles:
    def __init__(self, doc):
        self.by_name = {}
        for holder in (doc.styles, doc.automaticstyles, doc.masterstyles):
            for el in elements(holder):
                if el.qname == (STYLENS, "style"):
                    self.by_name[el.attributes[(STYLENS, "name")]] = el

    def chain(self, name):
        while name is not None and name in self.by_name:
            el = self.by_name[name]
            yield el
            name = el.attributes.get((STYLENS, "parent-style-name"))

    def find(self, name, props, attr):
        for el in self.chain(name):
            for child in el.childNodes:
                if child.qname == (STYLENS, props) and attr in child.attributes:
                    return child.attributes[attr]
        return None

    def tabs(self, name):
        for el in self.chain(name):
            for child in el.childNodes:
                if child.qname != (STYLENS, "paragraph-properties"):
                    continue
                for stops in child.childNodes:
                    if stops.qname == (STYLENS, "tab-stops"):
                        return stops.childNodes
        return []


def odt_paragraph(p, styles):
    name = p.attributes.get((TEXTNS, "style-name"))
    para = "paragraph-properties"
    left = points_twips(styles.find(name, para, (FONS, "margin-left")) or "0pt")
    height = styles.find(name, para, (FONS, "line-height"))
    size_text = styles.find(name, "text-properties", (FONS, "font-size"))
    size = int(size_text[:-2]) if size_text else 0
    tabs = []
    for t in styles.tabs(name):
        kind = ODT_TABS[t.attributes.get((STYLENS, "type"))]
        tabs.append((kind, points_twips(t.attributes[(STYLENS, "position")]) + left,
                     t.attributes.get((STYLENS, "char")) if kind == "decimal" else None))
    runs = []

    def walk(node, attrs, rsize):
        for child in node.childNodes:
            if child.nodeType == child.TEXT_NODE:
                runs.append((str(child.data), attrs, rsize))
            elif child.qname == (TEXTNS, "s"):
                runs.append((" " * int(child.attributes.get((TEXTNS, "c"), "1")), attrs, rsize))
            elif child.qname == (TEXTNS, "tab"):
                runs.append(("\t", attrs, rsize))
            elif child.qname == (TEXTNS, "span"):
                span = child.attributes.get((TEXTNS, "style-name"))
                t = "text-properties"
                a = set()
                if styles.find(span, t, (FONS, "font-weight")) == "bold":
                    a.add("bold")
                if styles.find(span, t, (FONS, "font-style")) == "italic":
                    a.add("italic")
                if styles.find(span, t, (STYLENS, "text-underline-style")) not in (None, "none"):
                    a.add("underline")
                if styles.find(span, t, (STYLENS, "text-line-through-style")) not in (None, "none"):
                    a.add("strikethrough")
                position = styles.find(span, t, (STYLENS, "text-position")) or ""
                if position.startswith("super"):
                    a.add("superscript")
                if position.startswith("sub"):
                    a.add("subscript")
                s = styles.find(span, t, (FONS, "font-size"))
                walk(child, tuple(sorted(a)), int(s[:-2]) if s else rsize)
            else:
                raise AssertionError("unexpected element %r in a paragraph" % (child.qname,))

    walk(p, (), size)
    return {
        "align": ODT_ALIGNS[styles.find(name, para, (FONS, "text-align"))],
        "left": left,
        "right": points_twips(styles.find(name, para, (FONS, "margin-right")) or "0pt"),
        "first": points_twips(styles.find(name, para, (FONS, "text-indent")) or "0pt"),
        "spacing": 0 if height in (None, "100%") else points_twips(height),
        "size": size,
        "tabs": tabs,
        "break_before": styles.find(name, para, (FONS, "break-before")) == "page",
        "runs": joined(runs),
    }


def elements(node):
    return [c for c in node.childNodes if c.nodeType == c.ELEMENT_NODE]


def odt_view(path):
    doc = opendocument.load(path)
    styles = OdtStyles(doc)
    body = [odt_paragraph(p, styles) for p in elements(doc.text) if p.qname == (TEXTNS, "p")]
    headers = {}
    for master in elements(doc.masterstyles):
        for part in elements(master):
            local = part.qname[1]
            footer = local.startswith("footer")
            pages = "even" if local.endswith("-left") else "odd"
            lines = elements(part)
            # A part without lines holds one bare paragraph.
            if len(lines) == 1 and not lines[0].attributes and not lines[0].childNodes:
                lines = []
            headers[(footer, pages)] = [odt_paragraph(p, styles) for p in lines]
    return {"body": body, "headers": headers}


def package_parts(path):
    """Every member's bytes, after the package's own integrity test."""
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        assert bad is None, "%s: member %s is damaged" % (path, bad)
        return {name: z.read(name) for name in z.namelist()}
