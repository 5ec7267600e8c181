#!/usr/bin/env python3
"""Typesets LaTeX documents that hold real URLs with pdflatex (and biber or
bibtex for their bibliographies), reads their text out of the PDFs with
pdftotext as a PDF viewer copies it, and keeps the URLs that came out broken
across lines, a fixed random choice of them, in pdf_wraps.txt beside this
script.

    pdf_wraps.py [--keep DIR]

The URLs come from urls.txt and the sentences around them from prose.txt
beside this script. Each kind of document is typeset in one column and in
two (article, letter paper, 10pt):

    url          hyperref, the URLs written \\url{...} in the text
    xurl         the same with xurl, which lets a URL break after any character
    href         hyperref, \\href{URL}{\\nolinkurl{URL}}
    biblatex     a biblatex bibliography (biber, style numeric), @online
                 entries with a url field: biblatex stretches a URL apart at
                 its breakpoints (\\Urlmuskip 0mu plus 3mu)
    biblatex-lc  the same with biburllcpenalty, biburlucpenalty and
                 biburlnumpenalty at 9000, as its manual suggests for URLs
                 that do not break well
    natbib       a natbib bibliography (bibtex, style plainnat), @misc
                 entries with a url field

Each PDF is read three ways, "pdftotext" (its default reading order),
"pdftotext -layout" and "pdftotext -raw". Each URL is found again in the
text with whatever whitespace the reading put between its characters (a
line break with the next line's indentation, or blanks where the
typesetting left a gap). A URL that came out on one line is not kept. A
broken one is grouped by what stands inside it besides its line breaks:

    letter-spaced  blanks inside the scheme ("https : / / tc39 . es /")
    hyphen-space   no blank in the scheme, but a "- " inside ("html- SN- 2")
    spaced         other blanks inside
    plain          nothing but the line breaks (and the next line's
                   indentation)

With --keep, the documents, PDFs and texts stay in DIR. The test reads
only pdf_wraps.txt, which is checked in, so it depends on none of these
programs."""
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap

SEED = 20261219
HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = ("url", "xurl", "href", "biblatex", "biblatex-lc", "natbib")
COLUMNS = ("onecolumn", "twocolumn")
MODES = {"default": [], "layout": ["-layout"], "raw": ["-raw"]}
# How many cases of each group to keep.
QUOTA = {"letter-spaced": 150, "hyphen-space": 60, "spaced": 60, "plain": 150}
# A URL's characters as LaTeX's url package takes them inside a document
# and a .bib file; others are left out of the documents.
URL_CHARS = re.compile(r"^https?://[A-Za-z0-9._~:/?#@!$&*+,;=%()-]+$")
TEMPLATES = ("{a} See {u} for the details. {b}",
             "{a} The report is at {u}, {b}",
             "{a} (see {u}) {b}",
             "{a} Upstream: {u}; {b}",
             "{a} [{u}] {b}",
             "{a} ({u}) {b}",
             "{a} ({u}). {b}",
             "{a} {u} {b}")
OPENERS = {"(": ")", "[": "]"}


def lines_of(name):
    with open(os.path.join(HERE, name), encoding="ascii") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def tex_escaped(text):
    out = []
    for c in text:
        if c in "#$%&_{}":
            out.append("\\" + c)
        elif c == "~":
            out.append("\\textasciitilde{}")
        elif c == "^":
            out.append("\\textasciicircum{}")
        elif c == "\\":
            out.append("\\textbackslash{}")
        elif c in "<>|":
            out.append("\\textless{}" if c == "<" else "\\textgreater{}" if c == ">" else "\\textbar{}")
        else:
            out.append(c)
    return "".join(out)


def usable_urls():
    urls = sorted(set(u for u in lines_of("urls.txt") if URL_CHARS.match(u)))
    # One URL that is the start of another would be found inside it.
    return [u for u in urls if not any(v != u and v.startswith(u) for v in urls)]


def document(kind, columns, urls, prose, rng):
    """The LaTeX source, and the .bib file where the kind has one."""
    head = ["\\documentclass[10pt,letterpaper%s]{article}" % (",twocolumn" if columns == "twocolumn" else "")]
    body, bib = [], []
    if kind in ("url", "xurl", "href"):
        if kind == "xurl":
            head.append("\\usepackage{xurl}")
        head.append("\\usepackage{hyperref}")
        for url in urls:
            if kind == "href" and ("%" in url or "#" in url):
                continue  # in \href's argument, \nolinkurl cannot take them
            shown = ("\\href{%s}{\\nolinkurl{%s}}" % (url, url)) if kind == "href" else "\\url{%s}" % url
            template = TEMPLATES[rng.randrange(len(TEMPLATES))]
            a = " ".join(rng.sample(prose, 2))
            b = rng.choice(prose)
            body.append(template.format(a=tex_escaped(a), b=tex_escaped(b), u=shown) + "\n")
    elif kind.startswith("biblatex"):
        head.append("\\usepackage[backend=biber,style=numeric,sorting=none]{biblatex}")
        if kind == "biblatex-lc":
            head += ["\\setcounter{biburllcpenalty}{9000}", "\\setcounter{biburlucpenalty}{9000}",
                     "\\setcounter{biburlnumpenalty}{9000}"]
        head += ["\\usepackage{hyperref}", "\\addbibresource{refs.bib}"]
        for i, url in enumerate(urls):
            title = rng.choice(prose).rstrip(".")
            bib.append("@online{r%d,\n  author = {%s},\n  title = {%s},\n  url = {%s},\n"
                       "  urldate = {2025-%02d-%02d},\n}\n"
                       % (i, rng.choice(AUTHORS), tex_escaped(title), url, rng.randrange(1, 13),
                          rng.randrange(1, 29)))
        body += ["\\nocite{*}", "\\printbibliography"]
    else:
        head += ["\\usepackage[numbers]{natbib}", "\\usepackage{hyperref}"]
        for i, url in enumerate(urls):
            title = rng.choice(prose).rstrip(".")
            bib.append("@misc{r%d,\n  author = {%s},\n  title = {%s},\n  url = {%s},\n"
                       "  year = {%d},\n}\n"
                       % (i, rng.choice(AUTHORS), tex_escaped(title), url, rng.randrange(2005, 2026)))
        body += ["\\nocite{*}", "\\bibliographystyle{plainnat}", "\\bibliography{refs}"]
    source = "\n".join(head) + "\n\\begin{document}\n" + "\n".join(body) + "\n\\end{document}\n"
    return source, "".join(bib)


AUTHORS = ("Ada Lovelace", "Alan Turing and Alonzo Church", "Grace Hopper", "Edsger W. Dijkstra",
           "Barbara Liskov", "Donald E. Knuth", "Leslie Lamport", "Frances E. Allen")


def run(command, folder):
    done = subprocess.run(command, cwd=folder, capture_output=True, timeout=600)
    return done.returncode


def typeset(kind, columns, folder, urls, prose, seed):
    os.makedirs(folder, exist_ok=True)
    source, bib = document(kind, columns, urls, prose, random.Random(seed))
    with open(os.path.join(folder, "doc.tex"), "w", encoding="utf-8") as f:
        f.write(source)
    if bib:
        with open(os.path.join(folder, "refs.bib"), "w", encoding="utf-8") as f:
            f.write(bib)
    latex = ["pdflatex", "-interaction=nonstopmode", "-halt-on-error", "doc.tex"]
    run(latex, folder)
    if kind.startswith("biblatex"):
        run(["biber", "doc"], folder)
    elif kind == "natbib":
        run(["bibtex", "doc"], folder)
    run(latex, folder)
    run(latex, folder)
    pdf = os.path.join(folder, "doc.pdf")
    if not os.path.exists(pdf):
        raise SystemExit("pdflatex made no PDF in " + folder)
    texts = {}
    for mode, flags in MODES.items():
        out = os.path.join(folder, "doc-%s.txt" % mode)
        subprocess.run(["pdftotext", "-enc", "UTF-8"] + flags + [pdf, out], check=True)
        with open(out, encoding="utf-8") as f:
            texts[mode] = f.read()
    return texts


GAP = "(?:[ ]*\n[ ]*|[ ]+)?"


def found_in(text, url):
    """The URL in the text, with the whitespace that the reading put between
    its characters; not inside a longer run of URL characters."""
    pattern = re.compile("(?<![A-Za-z0-9/.])" + re.escape(url[0]) +
                         "".join(GAP + re.escape(c) for c in url[1:]))
    return pattern.search(text)


def group(piece, url):
    inner = re.sub("[ ]*\n[ ]*", "", piece)
    scheme_end = inner.find("/")
    scheme_end = inner.find("/", scheme_end + 1) + 1  # past "//"
    if " " in inner[:scheme_end]:
        return "letter-spaced"
    if "- " in inner:
        return "hyphen-space"
    if " " in inner:
        return "spaced"
    return "plain"


def cases_of(kind, columns, mode, text, urls):
    found, one_line, missing = [], 0, 0
    for url in urls:
        match = found_in(text, url)
        if match is None:
            missing += 1
            continue
        piece = match.group()
        if "\n" not in piece:
            one_line += 1
            continue
        first_line = text.rfind("\n", 0, match.start()) + 1
        last_line = text.rfind("\n", 0, match.end()) + 1
        last_end = text.find("\n", match.end())
        last_end = len(text) if last_end < 0 else last_end
        before = text[match.start() - 1] if match.start() > 0 else ""
        after = text[match.end()] if match.end() < len(text) else ""
        found.append({
            "doc": kind, "columns": columns, "mode": mode, "url": url,
            "group": group(piece, url),
            "lines": text[first_line:last_end].split("\n"),
            "first": match.start() - first_line, "last": match.end() - last_line,
            "open": before if OPENERS.get(before) == after and after else "none",
        })
    return found, one_line, missing


def usable(case):
    # A page break inside (a form feed), a tab or a unit beyond the BMP:
    # the test indexes the lines by UTF-16 unit and joins them by breaks.
    return all(ord(c) < 0x10000 and c not in "\t\f\r" for line in case["lines"] for c in line)


def versions():
    def first_line(command):
        done = subprocess.run(command, capture_output=True, text=True)
        return (done.stdout or done.stderr).splitlines()[0].strip()
    return "; ".join((first_line(["pdflatex", "--version"]), first_line(["biber", "--version"]),
                      first_line(["bibtex", "--version"]), first_line(["pdftotext", "-v"])))


def main():
    args = sys.argv[1:]
    keep = args[1] if args[:1] == ["--keep"] else None
    work = keep or tempfile.mkdtemp(prefix="pdf_wraps-")
    urls = usable_urls()
    prose = lines_of("prose.txt")
    jobs = [(kind, columns) for kind in KINDS for columns in COLUMNS]
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        texts = list(pool.map(lambda job: typeset(job[0], job[1], os.path.join(work, "-".join(job)),
                                                  urls, prose, SEED + jobs.index(job)), jobs))
    found, one_line, missing = [], 0, 0
    for (kind, columns), by_mode in zip(jobs, texts):
        for mode, text in by_mode.items():
            cases, ones, gone = cases_of(kind, columns, mode, text, urls)
            found += cases
            one_line += ones
            missing += gone
    if not keep:
        shutil.rmtree(work)
    kept = [c for c in found if usable(c)]
    by_group = collections.OrderedDict((name, []) for name in QUOTA)
    for case in kept:
        by_group[case["group"]].append(case)
    rng = random.Random(SEED)
    chosen = []
    for name, quota in QUOTA.items():
        cases = by_group[name]
        picked = sorted(rng.sample(range(len(cases)), min(quota, len(cases))))
        chosen += [cases[i] for i in picked]
    counts = ", ".join("%s %d" % (name, len(cases)) for name, cases in by_group.items())
    with open(os.path.join(HERE, "pdf_wraps.txt"), "w", encoding="utf-8") as out:
        about = ("URLs broken across lines in PDFs that LaTeX made, as pdftotext reads them out "
                 "(%s), made by pdf_wraps.py: %d URLs in each of %d documents (%s; %s), read with "
                 "pdftotext's modes %s. Broken URLs found: %d (%d left out: a page break or tab "
                 "inside), per group: %s; on one line: %d; not found again (cut by the other "
                 "column or by the reading order, or changed by bibtex): %d. Each case: the group, "
                 "the document's kind, its columns, pdftotext's mode, the bracket directly around "
                 "the URL (none where there is none), the columns where the URL begins on its "
                 "first line and ends on its last; the URL; the lines it covers, each behind \"|\"."
                 % (versions(), len(urls), len(jobs), " ".join(KINDS), " ".join(COLUMNS),
                    " ".join(MODES), len(found), len(found) - len(kept), counts, one_line, missing))
        out.write(textwrap.fill(about, 76, initial_indent="# ", subsequent_indent="# ",
                                break_long_words=False, break_on_hyphens=False) + "\n")
        for case in chosen:
            out.write("\ncase group=%s doc=%s columns=%s tool=pdftotext mode=%s open=%s first=%d last=%d\n"
                      % (case["group"], case["doc"], case["columns"], case["mode"], case["open"],
                         case["first"], case["last"]))
            out.write("url %s\n" % case["url"])
            out.write("".join("|%s\n" % line for line in case["lines"]))


if __name__ == "__main__":
    main()
