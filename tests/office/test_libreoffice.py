"""LibreOffice (headless, its own profile, one call for every file, bounded
by a timeout) opens the docx and odt packages of the samples and of a
generated document of each mix, and the text it saves of each is the body
text of the paragraph model: the json blocks' paragraphs without the
header and footer lines, one line each, their runs' text joined.

Normalised: the byte order mark LibreOffice begins its text with, its line
ends (CR LF to LF) and the one line end after the last paragraph. Nothing
else: tabs, spaces (ODT's text:s), no-break spaces and accents are compared
as they are."""

import os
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
