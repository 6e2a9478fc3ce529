#!/usr/bin/python3
"""One text, every format: for the samples, generated documents of every
mix and documents full of Markdown and HTML syntax, the text of the HTML
page (in headless Chromium), of the Markdown (rendered by cmark-gfm), of the
JSON paragraphs' runs joined, and the text format are the same lines and
page breaks, with command lines left out (twconv's default), with
--commands keep, and (samples and markup documents) with --no-tables.

Markdown has no empty paragraph and its readers pad a table's short rows
with empty cells: its lines are compared with the empty lines of the text
left out and with the trailing tabs of table rows dropped on both sides
(see markdown_view below); every other character is compared as it is.
The tables of the HTML page and of the Markdown are
those the JSON document model has, and a jsonl record's content with
--content markdown is the markdown format's output: runs of two or more lines under one
layout with tab stops, each with two tabs or more.

Usage: property_test.py --twconv PATH --twgen PATH --samples DIR --work DIR
                        [--generated N] [--markup N] [--formats html,json,markdown,jsonl]
Exit 0 when every document passes, 1 with one line per failure."""

import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "browser"))

import chromium   # noqa: E402
import corpus     # noqa: E402
import markup_docs  # noqa: E402
import textforms  # noqa: E402

BATCH = 50    # pages per browser run
WORKERS = 4   # twconv and cmark-gfm runs at once


def markdown_view(items, rows):
    """Items with the trailing tabs of the lines at the indexes `rows` (table
    rows) dropped."""
    return [["line", it[1].rstrip("\t")] if i in rows else it for i, it in enumerate(items)]


def without_trailing_cells(tables):
    """Tables with the empty cells at the ends of their rows dropped, which a
    Markdown reader adds to a short row."""
    out = []
    for table in tables:
        rows = []
        for row in table:
            row = list(row)
            while row and row[-1] == "":
                row.pop()
            rows.append(row)
        out.append(rows)
    return out


def markdown_failures(name, markdown, text_items, tables):
    items, found_tables, rows = textforms.markdown_items(markdown)
    unknown = [it for it in items if it[0] == "unknown"]
    if unknown:
        return ["%s: markdown turned text into markup: %s" % (name, unknown[:3])]
    want = [it for it in text_items if it != ["line", ""]]
    diff = textforms.first_difference(markdown_view(items, rows), markdown_view(want, rows))
    if diff:
        return ["%s: markdown text differs at %s" % (name, diff)]
    if tables is not None and without_trailing_cells(found_tables) != without_trailing_cells(tables):
        return ["%s: markdown tables of %s rows, expected %s" % (
            name, [len(t) for t in found_tables], [len(t) for t in tables])]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--twconv", required=True)
    parser.add_argument("--twgen", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--generated", type=int, default=300)
    parser.add_argument("--markup", type=int, default=60,
                        help="documents full of Markdown and HTML syntax (markup_docs.py)")
    parser.add_argument("--formats", default="html,json,markdown,jsonl")
    args = parser.parse_args()
    formats = set(args.formats.split(","))
    if "html" in formats and not chromium.available():
        print("chromium not found at " + chromium.CHROMIUM, file=sys.stderr)
        return 1

    os.makedirs(args.work, exist_ok=True)
    work = tempfile.mkdtemp(prefix="property-", dir=args.work)
    failures, checked = [], 0
    try:
        samples = corpus.samples(args.samples)
        markup = markup_docs.write(work, args.markup)
        paths = samples + corpus.generated(args.twgen, work, args.generated) + markup

        # Modes: command lines left out, kept, and left out with --no-tables
        # (which html and markdown take), the last on the samples and the
        # markup documents.
        def outputs(job):
            path, mode = job
            commands = ["--commands", "keep" if mode == "keep" else "drop"]
            rendered = commands + (["--no-tables"] if mode == "no-tables" else [])
            out = {"text": corpus.twconv(args.twconv, path, "-t", "text", *commands)}
            if "json" in formats:
                out["json"] = textforms.load_json(corpus.twconv(args.twconv, path, "-t", "json"))
            if "html" in formats:
                out["html"] = corpus.twconv(args.twconv, path, "-t", "html", "-s", *rendered)
            if "markdown" in formats:
                out["markdown"] = corpus.twconv(args.twconv, path, "-t", "markdown", *rendered)
            if "jsonl" in formats and mode != "no-tables":
                out["jsonl"] = [textforms.load_json(line) for line in corpus.twconv(
                    args.twconv, path, "-t", "jsonl", "-q", "--content", "markdown",
                    *commands).splitlines()]
            return out

        jobs = ([(p, mode) for mode in ("drop", "keep") for p in paths]
                + [(p, "no-tables") for p in samples + markup])
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(outputs, jobs))
            pages = {}
            if "html" in formats:
                for start in range(0, len(jobs), BATCH):
                    shown = chromium.rendered(
                        [r["html"] for r in results[start:start + BATCH]], work)
                    for i, one in enumerate(shown):
                        pages[start + i] = one

            def failures_of(i):
                (path, mode), out = jobs[i], results[i]
                name = "%s (--commands %s)" % (os.path.basename(path), mode)
                want = textforms.text_items(out["text"])
                found = []
                if "json" in formats:
                    diff = textforms.first_difference(
                        textforms.json_items(out["json"], mode == "keep"), want)
                    if diff:
                        found.append("%s: json runs differ from the text at %s" % (name, diff))
                tables = (textforms.expected_tables(out["json"], mode == "keep")
                          if "json" in formats else None)
                if mode == "no-tables":
                    tables = []
                if "html" in formats:
                    diff = textforms.first_difference(pages[i]["items"], want)
                    if diff:
                        found.append("%s: html page text differs at %s" % (name, diff))
                    elif tables is not None and pages[i]["tables"] != tables:
                        found.append("%s: html tables of %s rows, expected %s" % (
                            name, [len(t) for t in pages[i]["tables"]], [len(t) for t in tables]))
                if "markdown" in formats:
                    found += markdown_failures(name, out["markdown"], want, tables)
                    if "jsonl" in out and [r.get("content") for r in out["jsonl"]] != [out["markdown"]]:
                        found.append("%s: the jsonl record's markdown content is not -t markdown's" % name)
                return found

            for found in pool.map(failures_of, range(len(jobs))):
                failures += found
                checked += 1
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
    for line in failures:
        print(line)
    print("%d conversions checked, %d failures%s" % (
        checked, len(failures), "; inputs kept in " + work if failures else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
