#!/usr/bin/python3
"""twconv's HTML in headless Chromium: for each sample (its -s page as it
is) and for generated documents (their pages side by side in one page), the
text the browser shows equals the text format, block by block and as a
whole, and the tables are those of the document's tab fields: every run of
two or more lines under one layout with tab stops, each line with two tabs
or more, with a cell per tab field aligned (as the browser computes it) by
its tab stop's kind.

Usage: browser_test.py --twconv PATH --twgen PATH --samples DIR --work DIR
                       [--generated N] [--commands drop|keep]
Exit 0 when every document passes, 1 with one line per failure."""

import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "property"))

import chromium   # noqa: E402
import corpus     # noqa: E402
import textforms  # noqa: E402

BATCH = 40  # generated pages per browser run


# How the browser aligns a cell, by the kind of its tab stop.
ALIGN = {"left": {"left", "start"}, "right": {"right"}, "center": {"center"},
         "decimal": {"right"}}


def misaligned(shown, stops):
    """The first cell whose computed alignment is not its stop's: the first
    cell (the text before the first tab) and cells past the last stop are
    left-aligned."""
    for t, (aligns, kinds) in enumerate(zip(shown["aligns"], stops)):
        for r, row in enumerate(aligns):
            for c, align in enumerate(row):
                kind = kinds[c - 1] if 0 < c <= len(kinds) else "left"
                if align not in ALIGN[kind]:
                    return "table %d row %d cell %d is %s, its stop %s" % (t, r, c, align, kind)
    return None


def check(name, shown, text, document, keep):
    """The failures of one document, as lines."""
    failures = []
    diff = textforms.first_difference(shown["items"], textforms.text_items(text))
    if diff:
        failures.append("%s: page text differs from the text format at %s" % (name, diff))
    if textforms.whole_text(shown["whole"]) != textforms.whole_text(text):
        failures.append("%s: the page's innerText differs from the text format" % name)
    stops = []
    expected = textforms.expected_tables(document, keep, stops)
    wrong = misaligned(shown, stops)
    if wrong:
        failures.append("%s: %s" % (name, wrong))
    if shown["tables"] != expected:
        failures.append("%s: tables of %s rows, expected %s" % (
            name, [len(t) for t in shown["tables"]], [len(t) for t in expected]))
        for got, want in zip(shown["tables"], expected):
            diff = textforms.first_difference(got, want)
            if diff:
                failures.append("%s:   first differing row: %s" % (name, diff))
                break
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--twconv", required=True)
    parser.add_argument("--twgen", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--generated", type=int, default=80)
    parser.add_argument("--commands", choices=["drop", "keep"], default=None,
                        help="pass --commands to twconv (default: its default, drop)")
    args = parser.parse_args()
    if not chromium.available():
        print("chromium not found at " + chromium.CHROMIUM, file=sys.stderr)
        return 1
    keep = args.commands == "keep"
    extra = ["--commands", args.commands] if args.commands else []

    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="browser-", dir=args.work)
    failures, checked = [], 0
    try:
        def forms(path):
            return (corpus.twconv(args.twconv, path, "-t", "html", "-s", *extra),
                    corpus.twconv(args.twconv, path, "-t", "text", *extra),
                    textforms.load_json(corpus.twconv(args.twconv, path, "-t", "json")))

        for path in corpus.samples(args.samples):
            page, text, document = forms(path)
            shown = chromium.rendered_page(page, work)
            failures += check(os.path.basename(path), shown, text, document, keep)
            checked += 1

        paths = corpus.generated(args.twgen, work, args.generated)
        for start in range(0, len(paths), BATCH):
            batch = [(p,) + forms(p) for p in paths[start:start + BATCH]]
            shown = chromium.rendered([b[1] for b in batch], work)
            for (path, _, text, document), one in zip(batch, shown):
                failures += check(os.path.basename(path), one, text, document, keep)
                checked += 1
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
    for line in failures:
        print(line)
    print("%d documents, %d failures%s" % (checked, len(failures),
                                            "; inputs kept in " + work if failures else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
