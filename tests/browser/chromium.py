"""Headless Chromium for the tests and the screenshot script: the text and
the tables of rendered twconv pages, and screenshots.

Each run gets a fresh profile directory and no network services; the
sandbox is turned off only when running as root, where Chromium refuses to
start with it."""

import html
import json
import os
import re
import shutil
import subprocess
import tempfile

CHROMIUM = os.environ.get("KQ_CHROMIUM", "/usr/bin/chromium")
RUN_SECONDS = 120

# Read after the documents have been laid out: for each page (a section of
# the combined page), its blocks in order as the browser renders their text
# (innerText), each table's rows and cells, and the innerText of the whole.
_COLLECT = r"""
<script>
(function () {
  function lineText(p) {
    // An empty paragraph holds a <br> only, which innerText gives as a line end.
    const t = p.innerText;
    return (p.childNodes.length === 1 && p.firstChild.nodeName === 'BR') ? '' : t;
  }
  const pages = [];
  const sections = document.querySelectorAll('section.kq-page');
  for (const section of (sections.length ? sections : [document.body])) {
    const doc = section.querySelector('.tw-document');
    const items = [], tables = [], tableAligns = [];
    for (const el of doc.children) {
      if (el.tagName === 'P') {
        items.push(['line', lineText(el)]);
      } else if (el.tagName === 'TABLE') {
        const rows = [], aligns = [];
        for (const tr of el.rows) {
          const cells = Array.from(tr.cells, c => c.innerText);
          rows.push(cells);
          aligns.push(Array.from(tr.cells, c => getComputedStyle(c).textAlign));
          items.push(['line', cells.join('\t')]);
        }
        tables.push(rows);
        tableAligns.push(aligns);
      } else if (el.tagName === 'HR' && el.classList.contains('tw-page')) {
        items.push(['page']);
      } else {
        items.push(['unknown', el.tagName]);
      }
    }
    pages.push({items: items, tables: tables, aligns: tableAligns, whole: doc.innerText});
  }
  const out = document.createElement('pre');
  out.id = 'kq-result';
  out.textContent = JSON.stringify(pages);
  document.body.appendChild(out);
})();
</script>
"""

_STYLE = re.compile(r"<style>(.*?)</style>", re.S)
_BODY = re.compile(r"<body>\n?(.*?)</body>", re.S)
_RESULT = re.compile(r'<pre id="kq-result">(.*?)</pre>', re.S)


def flags(profile_dir):
    """The command-line flags of every run."""
    args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--user-data-dir=" + profile_dir]
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    return args


def available():
    return os.access(CHROMIUM, os.X_OK)


def _run(args, cwd):
    profile = tempfile.mkdtemp(prefix="profile-", dir=cwd)
    try:
        done = subprocess.run([CHROMIUM] + flags(profile) + args, cwd=cwd,
                              capture_output=True, timeout=RUN_SECONDS)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if done.returncode != 0:
        raise RuntimeError("chromium failed (%d): %s" % (
            done.returncode, done.stderr.decode(errors="replace")[-2000:]))
    return done.stdout.decode()


def combined_page(pages):
    """One page holding the bodies of standalone twconv pages (which share
    one style sheet), each in its own section, and the collecting script."""
    if not pages:
        raise ValueError("no pages")
    style = _STYLE.search(pages[0])
    parts = ["<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<style>\n",
             style.group(1) if style else "", "</style>\n</head>\n<body>\n"]
    for page in pages:
        body = _BODY.search(page)
        if not body:
            raise ValueError("not a standalone page: no <body>")
        parts += ["<section class=\"kq-page\">\n", body.group(1), "</section>\n"]
    parts += [_COLLECT, "</body>\n</html>\n"]
    return "".join(parts)


def _collect(page_html, work_dir):
    path = os.path.join(work_dir, "collect.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page_html)
    dom = _run(["--dump-dom", "file://" + path], work_dir)
    found = _RESULT.search(dom)
    if not found:
        raise RuntimeError("the page gave no result; the DOM began: " + dom[:500])
    return json.loads(html.unescape(found.group(1)))


def rendered_page(page, work_dir):
    """What the browser shows of one standalone page, as it is: a dict with
    items (["line", text] / ["page"] / ["unknown", tag]), tables (rows of
    cell texts), aligns (the computed text-align of each of those cells) and
    whole (the innerText of the document)."""
    end = page.rfind("</body>")
    if end < 0:
        raise ValueError("not a standalone page: no </body>")
    return _collect(page[:end] + _COLLECT + page[end:], work_dir)[0]


def rendered(pages, work_dir):
    """The same for many standalone pages at once, their bodies side by side
    in one page."""
    result = _collect(combined_page(pages), work_dir)
    if len(result) != len(pages):
        raise RuntimeError("%d pages rendered of %d" % (len(result), len(pages)))
    return result


def screenshot(page_path, png_path, width, height, work_dir):
    """A PNG of the page at the window size given."""
    _run(["--hide-scrollbars", "--window-size=%d,%d" % (width, height),
          "--screenshot=" + os.path.abspath(png_path), "file://" + os.path.abspath(page_path)],
         work_dir)
