#!/usr/bin/env python3
"""Builds varied books with bookfmt.py and checks that vlx reads them the
same way bookfmt's own reader does. Prints every difference; exit code 1
when there is one."""

import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bookfmt  # noqa: E402
from bookfmt import Book, Options, show, typed  # noqa: E402

ESC = 0x1B

V1_LETTERS = b"abcdefghijklmnopqrstuvwxyz"
V1_EXTRA = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ" + bytes([0x82, 0x8A, 0x85, 0xA4, 0x87, 0x94, 0x81, 0x8E, 0x99]) + b"-'  0123456789{}~|" + bytes([0xE1, 0xB3, 0xFD, 0x14, 0x15, 0x98, 0xA6, 0xA7, 0x90, 0x80])
V2_EXTRA = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ" + bytes([0x82, 0xA0, 0xA3, 0x8A, 0x85, 0xA4, 0xE1, 0x91, 0x92, 0x9C, 0xB3]) + b"-'. 0123456789"


def make_word(rng, extra, stems):
    if stems and rng.random() < 0.3:
        w = bytearray(rng.choice(stems))
    else:
        w = bytearray(rng.choice(V1_LETTERS) for _ in range(rng.randint(1, 9)))
    for _ in range(rng.randint(0, 3)):
        if rng.random() < 0.5:
            w.insert(rng.randint(0, len(w)), rng.choice(extra))
        else:
            w.append(rng.choice(V1_LETTERS))
    w = bytes(w).strip(b" ")
    return w or b"x"


def make_text(rng, n, with_separator):
    """Entry text as token records."""
    lines = bytearray()
    if rng.random() < 0.1:
        lines += b"lead "  # text before the first escape pair
    for _ in range(rng.randint(1, 4)):
        lines += bytes([ESC, rng.choice(b"9:;<=>?@ABCDEFG" + bytes([0x30, 0xC0, 0x7E, 0x7B]))])
        parts = [b"word%d" % n, b" ", b"{br}", bytes([0xB1]) + b"blue" + bytes([0xB2]),
                 b"\x021red", b"\x022", b"\x024m", b"\x020", b"}", b"{", b"caf\x82",
                 b"\x14\x15", b"\xb1", b"\xb2", b"\x02"]
        for _ in range(rng.randint(0, 5)):
            lines += rng.choice(parts)
    if rng.random() < 0.1:
        lines += bytes([ESC, 0x3C])  # ends in an escape pair
    data = bytes(lines)
    if not with_separator:
        return [data]
    if rng.random() < 0.08:
        return []  # an entry with no tokens
    cuts = sorted(rng.sample(range(1, len(data)), min(len(data) - 1, rng.randint(0, 6))))
    # Cut after escape bytes now and then, so a pair spans two records.
    cuts += [i + 1 for i, b in enumerate(data) if b == ESC and rng.random() < 0.3 and i + 1 < len(data)]
    cuts = sorted(set(cuts))
    toks, prev = [], 0
    for c in cuts + [len(data)]:
        toks.append(data[prev:c])
        prev = c
    if rng.random() < 0.1:
        toks.insert(rng.randint(0, len(toks)), b"")  # an empty record
    return toks


def gen_entries(rng, count, extra, with_separator, stems):
    words = []
    for i in range(count):
        words.append(make_word(rng, extra, stems))
    return [(w, make_text(rng, i, with_separator)) for i, w in enumerate(words)]


STEMS = [b"internationalisation", b"internationalist", b"counterrevolutionary",
         b"counterrevolution", b"abcdefghijklmnopqrs", b"lake", b"lakes", b"house", b"hous"]

LABELS = {4: b"Caf\x82", 12: b"a\x14b", 13: b"\x82\xb3x\xba", 0: b"Hw", 1: b"Pron.", 2: b"Gram \xba", 3: b"ABCDEFGHIJKLMNOPQRST", 7: b"sp  ", 8: b"Def.  \xb3", 9: b"See\x0f \xfe",
          10: b"Caf\x82", 11: b"   ", 20: b"1234567890123456789X", 65: b"Last"}

CONFIGS = [
    dict(name="v1-native", version=1, seed=11, max_per_page=7, width=2, early_b0=True,
         tie_reverse=True, block_size=12, group_size=5, count=300, pad_lengths=1),
    dict(name="v1-swapped-nosep", version=1, seed=12, swapped=True, with_separator=False,
         width=1, g_extra=2, block_size=8, group_size=3, count=250, text_first=True),
    dict(name="v2-native", version=2, seed=13, length_limit=9, first_page_extra=3,
         block_size=20, group_size=7, width=2, early_b0=True, count=300, max_per_page=11),
    dict(name="v2-swapped", version=2, seed=14, swapped=True, width=1, block_size=32,
         group_size=2, count=200, text_first=True, m_extra=0, key_tokens="single"),
    dict(name="v2-swapped-mixed", version=2, seed=17, swapped=True, g_extra=-2, early_b0=3,
         tie_reverse=True, block_size=10, group_size=9, width=2, count=220, max_per_page=5,
         first_page_extra=1, pad_lengths=5, spare_chars=True, high_weights=True),
    dict(name="v1-bigblocks", version=1, seed=18, block_size=2048, group_size=1, width=2,
         count=400, exact_fit=True, max_per_page=4, long_entries=True),
    dict(name="v1-longcodes", version=1, seed=19, block_size=6, group_size=3, width=2,
         count=150, long_codes=True, early_b0=1),
    dict(name="v1-onepage", version=1, seed=15, max_per_page=20, count=9, width=1,
         block_size=64, group_size=100),
    dict(name="v2-big-swapped", version=2, seed=20, swapped=True, high_weights=True,
         max_per_page=50, g_extra=5, count=66000, big=True, block_size=40, group_size=16,
         width=1, text_first=True),
    dict(name="v1-big", version=1, seed=16, max_per_page=61, count=70000,
         big=True, block_size=48, group_size=64, width=2, early_b0=2, g_extra=9),
]


class Checker:
    def __init__(self, vlx, verbose):
        self.vlx = vlx
        self.diffs = 0
        self.report = []
        self.verbose = verbose

    def run(self, *args, stdin=None):
        p = subprocess.run([self.vlx, *args], capture_output=True, input=stdin,
                           env=dict(os.environ, NO_COLOR="1"))
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def diff(self, book, what, ours, theirs):
        if ours != theirs:
            self.diffs += 1
            self.report.append("DIFF %s %s\n  ours: %r\n  vlx:  %r" % (book, what, ours, theirs))


def queries_for(book, rng, words):
    """Typed (unicode) queries: headwords, other case, cut, lengthened, noise."""
    qs = set()
    for w in words:
        u = show(w)
        qs.add(u)
        qs.add(u.upper())
        qs.add(u.lower())
        qs.add(u[: max(1, len(u) // 2)])
        qs.add(u + "zq")
        qs.add(u.replace("-", ""))
    for _ in range(40):
        qs.add("".join(rng.choice("abcdefghijklmnopqrstuvwxyzAEé-' ") for _ in range(rng.randint(1, 8))))
    qs.add("q" * (book.M + 2))
    qs.add("a" + "b" * (book.M - 2))
    qs.add("lake" + "-" * (book.M + 1))
    qs.add("-")
    qs.add("Lake")
    out = []
    for q in sorted(qs):
        q = q.strip(" ")
        if not q or "\n" in q:
            continue
        t = typed(q)
        if t is not None:
            out.append((q, t))
    return out


def check_book(ck, cfg, folder):
    rng = random.Random(cfg["seed"])
    opts = Options(**{k: v for k, v in cfg.items() if k not in ("name", "count", "big", "long_entries")})
    opts.labels = LABELS
    opts.title = (b"T\x82st " + cfg["name"].encode() + b"-" * 19)[:19]
    extra = V2_EXTRA if cfg["version"] == 2 else V1_EXTRA
    if cfg.get("big"):
        entries = []
        seen = set()
        i = 0
        while len(entries) < cfg["count"]:
            w = make_word(rng, extra, STEMS) + b"%d" % i
            i += 1
            if w in seen:
                continue
            seen.add(w)
            toks = [bytes([ESC, 0x3A]), b"entry ", b"%d" % (i % 1000), b" {x}"] if rng.random() < 0.9 else []
            entries.append((w, toks))
    else:
        entries = gen_entries(rng, cfg["count"], extra, opts.with_separator, STEMS)
        if cfg.get("long_entries"):
            # Entries of many lines, and lines longer than a line buffer step.
            long1 = [bytes([ESC, 0x3A]) + b"line %d {m} " % i for i in range(3000)]
            long2 = [bytes([ESC, 0x3B]), b"x" * 300, b"\x021" + b"y" * 200, b"}" * 3]
            entries[5] = (entries[5][0], long1)
            entries[6] = (entries[6][0], long2)
    data, rows = bookfmt.write_book(entries, opts)
    path = os.path.join(folder, cfg["name"] + ".vlx")
    with open(path, "wb") as f:
        f.write(data)
    book = Book(data)
    name = cfg["name"]
    if ck.verbose:
        ck.report.append("%s %s" % (name, opts.stats))

    # Our reader against our writer first: a fault here is ours.
    assert book.keys == [r[0] for r in rows], name + ": own reader disagrees on keys"
    for i, r in enumerate(rows):
        assert book.headword(i) == r[1], (name, i, book.headword(i), r[1])
        assert [t for t in book.entries[i]] == list(r[2]), (name, i)

    # info
    want = ["title: " + show(book.title), "headwords: %d" % book.T,
            "index-version: %d" % book.version,
            "index-byte-order: " + ("swapped" if book.swapped else "native"),
            "pages: %d" % book.N, "page-size: %d" % book.P, "double-rule: %d" % book.double_rule]
    for n in range(66):
        t = book.label_text(n)
        if t:
            want.append("label %d: %s" % (n, t))
    rc, out, err = ck.run("info", path)
    ck.diff(name, "info", want, out.splitlines())

    # headwords
    rc, out, err = ck.run("headwords", path)
    want = ["%d\t%s" % (i, book.shown(i)) for i in range(book.T)]
    got = out.splitlines()
    if want != got:
        for i, (a, b) in enumerate(zip(want, got)):
            if a != b:
                ck.diff(name, "headwords line %d" % i, a, b)
                break
        else:
            ck.diff(name, "headwords count", len(want), len(got))
    rc, out, err = ck.run("headwords", path, "--start", str(book.T - 3), "--count", "5")
    ck.diff(name, "headwords tail", want[-3:], out.splitlines())

    # find, in one batch
    sample = [book.headword(i) for i in rng.sample(range(book.T), min(book.T, 120))]
    qs = queries_for(book, rng, sample)
    batch = "".join(q + "\n" for q, _ in qs).encode("utf-8")
    # The model knows no word forms; blank lines are skipped by vlx.
    qs = [(q, t) for q, t in qs if q.strip(" \t")]
    batch = "".join(q + "\n" for q, _ in qs).encode("utf-8")
    rc, out, err = ck.run("find", path, "--batch", "-", "--no-forms", stdin=batch)
    got = out.splitlines()
    ck.diff(name, "find batch line count", len(qs), len(got))
    for (q, t), line in zip(qs, got):
        how, n = book.find(t)
        exp = "none" if n < 0 else "%s\t%d\t%s" % (how, n, book.shown(n))
        ck.diff(name, "find %r" % q, exp, line)

    # prefix
    for q, t in rng.sample(qs, min(len(qs), 25)):
        k = rng.choice([1, 3, 20, 200])
        rc, out, err = ck.run("prefix", path, q, "--count", str(k))
        exp = ["%d\t%s" % (i, book.shown(i)) for i in book.prefix_list(t, k)]
        ck.diff(name, "prefix %r %d" % (q, k), (exp, 0 if exp else 1), (out.splitlines(), rc))

    # search
    pats = ["*", "?", "??", "?*", "a*", "*a", "*e*", "c?t", "la*", "*-*", "Ab*", "*s?",
            "*1", "inter*", "a*b*c", "*'*", "h?u*e", "**", "*?*?"]
    if book.T > 10000:
        pats = ["*", "*9?", "la*", "inter*", "?b*", "c?t*"]
    for w in sample[:8]:
        u = show(w)
        pats.append(u[:2] + "*")
        pats.append("*" + u[-2:])
        pats.append(u[0] + "?" * (len(u) - 1))
    for p in pats:
        t = typed(p)
        if t is None:
            continue
        hits, limited = book.search(t)
        rc, out, err = ck.run("search", path, p)
        exp = ["%d\t%s" % (i, book.shown(i)) for i in hits]
        got = out.splitlines()
        ck.diff(name, "search %r" % p, (exp[:5], len(exp), limited), (got[:5], len(got), "5000" in err))
        if exp != got:
            for a, b in zip(exp, got):
                if a != b:
                    ck.diff(name, "search %r first differing line" % p, a, b)
                    break

    rc, out, err = ck.run("search", path, "*", "--all")
    ck.diff(name, "search '*' --all", book.T, len(out.splitlines()))
    rc, out, err = ck.run("headwords", path, "--start", str(book.T))
    ck.diff(name, "headwords from the end", "", out)

    # entries
    idxs = sorted(rng.sample(range(book.T), min(book.T, 120))) + [0, 5, 6, book.T - 1]
    words = [(q, book.find(t)[1]) for q, t in rng.sample(qs, min(len(qs), 15))]
    for n, q in [(n, None) for n in idxs] + [(n, q) for q, n in words]:
        if q is None:
            rc, out, err = ck.run("entry", path, str(n), "--json")
        else:
            rc, out, err = ck.run("entry", path, "--word", q, "--json", "--nearest", "--no-forms")
            if n < 0:
                ck.diff(name, "entry --word %r exit code" % q, 1, rc)
                continue
        lines = book.entry_lines(n)
        runs = bookfmt.style_runs(lines)
        exp = {"entry": n, "headword": book.shown(n), "lines": [
            {"style": st, "label": book.label_text(st) if 0 <= st < 66 else "",
             "runs": [{"text": bookfmt.ansi_to_unicode(txt[s:s + ln]), "colour": c} for s, ln, c in rr]}
            for (st, txt), rr in zip(lines, runs)]}
        try:
            got = json.loads(out)
        except ValueError:
            got = out + err
        ck.diff(name, "entry %d" % n, exp, got)
        if ck.diffs > 200:
            return
    # past the end
    rc, out, err = ck.run("entry", path, str(book.T))
    ck.diff(name, "entry past the end exit code", True, rc != 0)


def check_one(vlx, verbose, cfg, folder):
    ck = Checker(vlx, verbose)
    check_book(ck, cfg, folder)
    return ck.diffs, ck.report


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vlx", required=True)
    ap.add_argument("--only", help="run only the configurations whose name contains this")
    ap.add_argument("--keep", help="write the books into this folder and keep them")
    ap.add_argument("-v", action="store_true", help="print what each book exercises")
    a = ap.parse_args()
    cfgs = [c for c in CONFIGS if not a.only or a.only in c["name"]]
    diffs = 0
    with tempfile.TemporaryDirectory() as tmp:
        folder = a.keep or tmp
        os.makedirs(folder, exist_ok=True)
        # One process per book: the large books dominate the run time.
        try:
            pool = concurrent.futures.ProcessPoolExecutor(max_workers=min(len(cfgs), os.cpu_count() or 1))
        except (OSError, ImportError, NotImplementedError):
            pool = None  # no process pool here: check the books one by one
        if pool:
            with pool:
                results = [f.result() for f in [pool.submit(check_one, a.vlx, a.v, c, folder) for c in cfgs]]
        else:
            results = [check_one(a.vlx, a.v, c, folder) for c in cfgs]
        for n, report in results:
            diffs += n
            for line in report:
                print(line)
    print("%d difference(s)" % diffs)
    return 1 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
