"""LibreOffice (headless, its own profile, bounded by a timeout) opens the
docx and odt packages: the header and footer lines of samples/report.tw
are on their pages and every right indent holds in the PDF it makes of
them; and (one call for every file) the packages of the samples and of a
generated document of each mix show as text the body text of the
paragraph model: the json blocks' paragraphs without the
header and footer lines, one line each, their runs' text joined.

Normalised: the byte order mark LibreOffice begins its text with, its line
ends (CR LF to LF) and the one line end after the last paragraph. Nothing
else: tabs, spaces (ODT's text:s), no-break spaces and accents are compared
as they are."""

import collections
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from conftest import SAMPLES, twconv, twgen  # noqa: E402
import office_view  # noqa: E402
from test_readers import MIXES  # noqa: E402

SOFFICE_SECONDS = 240


def body_text(doc):
    view = office_view.json_view(twconv("-t", "json", doc).decode())
    return "\n".join("".join(text for text, _, _ in p["runs"]) for p in view["body"])


def saved_text(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.removeprefix("\ufeff").replace("\r\n", "\n")
    return text[:-1] if text.endswith("\n") else text


def test_libreoffice_shows_the_body_text_of_every_package(work):
    soffice = shutil.which("soffice")
    assert soffice, "soffice not found: scripts/setup installs libreoffice-writer-nogui"
    docs = list(SAMPLES)
    for seed, mix in enumerate(MIXES, start=1):
        docs.append(twgen(str(work / ("lo-%02d.tw" % seed)), seed, mix, "3K"))
    packages = {}
    for doc in docs:
        stem = os.path.splitext(os.path.basename(doc))[0]
        for fmt in ("docx", "odt"):
            # Distinct names: LibreOffice names its text after the file.
            out = str(work / ("%s-%s.%s" % (stem, fmt, fmt)))
            twconv("-t", fmt, "-o", out, doc)
            packages[out] = doc
    texts = work / "texts"
    profile = work / "profile"
    done = subprocess.run([soffice, "-env:UserInstallation=file://%s" % profile, "--headless",
                           "--convert-to", "txt:Text (encoded):UTF8", "--outdir", str(texts), *packages],
                          capture_output=True, timeout=SOFFICE_SECONDS)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    for package, doc in packages.items():
        saved = texts / (os.path.splitext(os.path.basename(package))[0] + ".txt")
        assert saved.exists(), "LibreOffice did not open %s: %s" % (package, done.stderr.decode(errors="replace"))
        assert saved_text(saved) == body_text(doc), package


def test_libreoffice_shows_the_header_and_footer_lines_on_their_pages(work):
    # samples/report.tw has a header for odd pages only and footers for odd
    # and for even pages: each page of the PDF LibreOffice makes shows the
    # lines for its pages and not the others'.
    soffice = shutil.which("soffice")
    assert soffice, "soffice not found: scripts/setup installs libreoffice-writer-nogui"
    report = next(s for s in SAMPLES if os.path.basename(s) == "report.tw")
    view = office_view.json_view(twconv("-t", "json", report).decode())
    packages = []
    for fmt in ("docx", "odt"):
        out = str(work / ("pages-%s.%s" % (fmt, fmt)))
        twconv("-t", fmt, "-o", out, report)
        packages.append(out)
    pdfs = work / "pdfs"
    done = subprocess.run([soffice, "-env:UserInstallation=file://%s" % (work / "profile"), "--headless",
                           "--convert-to", "pdf", "--outdir", str(pdfs), *packages],
                          capture_output=True, timeout=SOFFICE_SECONDS)
    assert done.returncode == 0, done.stderr.decode(errors="replace")

    def lines(pages):
        return {"".join(t for t, _, _ in p["runs"]) for footer in (False, True)
                for p in view["headers"].get((footer, pages), [])}
    odd, even = lines("odd"), lines("even")
    assert odd - even, "the sample has a line for odd pages only"
    for package in packages:
        pdf = pdfs / (os.path.splitext(os.path.basename(package))[0] + ".pdf")
        info = subprocess.run(["pdfinfo", str(pdf)], capture_output=True, check=True).stdout.decode()
        count = int(next(l.split()[1] for l in info.splitlines() if l.startswith("Pages:")))
        assert count >= 2, "%s: %d pages" % (package, count)
        for page in range(1, count + 1):
            text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(pdf), "-"],
                                  capture_output=True, check=True).stdout.decode()
            shown, other = (odd, even) if page % 2 == 1 else (even, odd)
            for line in shown:
                assert line in text, "%s page %d: %r missing" % (package, page, line)
            for line in other - shown:
                assert line not in text, "%s page %d: %r is for the other pages" % (package, page, line)


def line_ends(pdf, page):
    """The x where each line of the page ends, in points, from the words'
    boxes as pdftotext gives them."""
    xml = subprocess.run(["pdftotext", "-bbox", "-f", str(page), "-l", str(page), str(pdf), "-"],
                         capture_output=True, check=True).stdout.decode()
    ends = collections.defaultdict(float)
    for y, x in re.findall(r'<word xMin="[^"]*" yMin="([^"]*)" xMax="([^"]*)"', xml):
        ends[round(float(y))] = max(ends[round(float(y))], float(x))
    return list(ends.values())


def test_libreoffice_keeps_every_right_indent(work):
    # Every paragraph of samples/report.tw but one quotation has the same
    # right indent, and most of its lines are justified: in the PDF
    # LibreOffice makes, no line ends right of where the most lines end.
    soffice = shutil.which("soffice")
    assert soffice, "soffice not found: scripts/setup installs libreoffice-writer-nogui"
    report = next(s for s in SAMPLES if os.path.basename(s) == "report.tw")
    packages = []
    for fmt in ("docx", "odt"):
        out = str(work / ("indents-%s.%s" % (fmt, fmt)))
        twconv("-t", fmt, "-o", out, report)
        packages.append(out)
    pdfs = work / "indent-pdfs"
    done = subprocess.run([soffice, "-env:UserInstallation=file://%s" % (work / "profile"), "--headless",
                           "--convert-to", "pdf", "--outdir", str(pdfs), *packages],
                          capture_output=True, timeout=SOFFICE_SECONDS)
    assert done.returncode == 0, done.stderr.decode(errors="replace")
    for package in packages:
        pdf = pdfs / (os.path.splitext(os.path.basename(package))[0] + ".pdf")
        ends = line_ends(pdf, 1) + line_ends(pdf, 2)
        edge, lines = collections.Counter(round(e) for e in ends).most_common(1)[0]
        assert lines >= 5, "%s: the justified lines end at %s" % (package, edge)
        assert max(ends) <= edge + 1, "%s: a line ends at %.1f, right of the right indent at %d" % (
            package, max(ends), edge)
