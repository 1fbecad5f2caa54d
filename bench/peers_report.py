#!/usr/bin/env python3
"""Prints the figures of bench/peers.sh and the ratios against each goal.

usage: peers_report.py HYPERFINE_JSON FIGURES_TXT LOOKUP_BENCH_JSON WINDOWS_GUI_JSON

Times are the medians of the hyperfine run (the machine may be busy; the
median shrugs off the odd slow run), with the mean beside them.
"""

import json
import sys


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1]) as f:
        runs = {r["command"]: r for r in json.load(f)["results"]}
    figures = {}
    with open(argv[2]) as f:
        for line in f:
            name, value = line.split()
            figures[name] = float(value)
    with open(argv[3]) as f:
        gbench = {b["name"]: b for b in json.load(f)["benchmarks"]}

    with open(argv[4]) as f:
        # Medians of the repetitions, in microseconds.
        gui = {b["run_name"]: b["real_time"] * {"us": 1, "ms": 1000}[b["time_unit"]]
               for b in json.load(f)["benchmarks"] if b.get("aggregate_name") == "median"}

    ms = {name: r["median"] * 1000 for name, r in runs.items()}
    print("# whole process, GCIDE (%d headwords), milliseconds" % figures["headwords"])
    for name, r in runs.items():
        print("%s: %.2f ms (mean %.2f ± %.2f)" % (name, ms[name], r["mean"] * 1000,
                                                   r["stddev"] * 1000))

    book = gbench["BM_BookExactLookup"]
    vector = gbench["BM_VectorBinarySearch"]
    # items_per_second counts lookups.
    book_ns = 1e9 / book["items_per_second"]
    vector_ns = 1e9 / vector["items_per_second"]
    print("# in process, 1,000 exact lookups in random order")
    print("book_lookup: %.0f ns" % book_ns)
    print("vector_lookup: %.0f ns" % vector_ns)
    again = gbench["BM_WildcardSearchAgain"]
    again_ms = again["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[again["time_unit"]]
    first = gbench["BM_WildcardSearchFirst"]
    first_ms = first["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1000}[first["time_unit"]]
    print("wildcard_first: %.2f ms (*ing, every page decoded on the way)" % first_ms)
    print("wildcard_again: %.2f ms (*ing, %d hits, book still open)" % (again_ms, again["hits"]))
    print("book_heap: %.0f KB" % (book["heap_bytes"] / 1024))
    print("book_page_cache: %.0f KB (after the lookups)" % (book["page_cache_bytes"] / 1024))
    print("book_page_cache_all: %.0f KB (after the wildcard search)"
          % (again["page_cache_bytes"] / 1024))
    print("vector_heap: %.0f KB" % (vector["heap_bytes"] / 1024))

    print("# memory and size")
    print("vlx_one_peak: %.1f MB" % (figures["vlx_one_kb"] / 1024))
    print("sdcv_one_peak: %.1f MB" % (figures["sdcv_one_kb"] / 1024))
    print("dictd_server_resident: %.1f MB" % (figures["dictd_kb"] / 1024))
    for name in ("book", "dictd", "stardict", "gzip", "text"):
        print("%s_size: %.1f MB" % (name, figures[name + "_bytes"] / 1e6))
    print("import_gcide_2_cores: %.2f s" % figures["import_s"])
    print("import_gcide_peak: %.1f MB" % (figures["import_kb"] / 1024))

    print("# windows, in process, offscreen (medians)")
    for name, us in gui.items():
        print("%s: %.0f us" % (name.replace("BM_", "").split("/")[0] + "_" +
                                ("1k" if "/1k" in name else "1M" if "/1M" in name else "gcide"),
                                us))

    def gui_time(prefix, size):
        return next(us for name, us in gui.items() if name.startswith(prefix + "/" + size))

    goals = [
        ("one lookup and its entry / true", ms["vlx_one"] / ms["floor"], "<=", 1.1),
        ("sdcv one lookup / vlx", ms["sdcv_one"] / ms["vlx_one"], ">=", 4),
        ("dict one lookup / vlx", ms["dict_one"] / ms["vlx_one"], ">=", 4),
        ("sdcv 1,000 lookups / vlx", ms["sdcv_1000"] / ms["vlx_1000"], ">=", 4),
        ("in process: book lookup / vector lookup", book_ns / vector_ns, "<=", 3),
        ("in process: vector heap / book heap", vector["heap_bytes"] / book["heap_bytes"],
         ">=", 20),
        ("in process: vector heap / book heap with every page decoded",
         vector["heap_bytes"] / (book["heap_bytes"] + again["page_cache_bytes"]), ">=", 1),
        ("*ing all hits / grep -c", ms["vlx_ing"] / ms["grep_ing"], "<=", 2),
        ("*ing again, book open / grep -c", again_ms / ms["grep_ing"], "<=", 1.5),
        ("dict -m -s suffix / vlx *ing", ms["dict_ing"] / ms["vlx_ing"], ">=", 10),
        ("vlx peak memory / sdcv", figures["vlx_one_kb"] / figures["sdcv_one_kb"], "<=", 0.5),
        ("book size / dictd files", figures["book_bytes"] / figures["dictd_bytes"], "<=", 0.76),
        ("book size / gzip -9 of the text (moonshot)",
         figures["book_bytes"] / figures["gzip_bytes"], "<=", 1),
        ("GCIDE import on 2 cores, seconds", figures["import_s"], "<=", 10),
        ("type-ahead keystroke, 1M / 1k headwords",
         gui_time("BM_TypeAheadKeystroke", "1M") / gui_time("BM_TypeAheadKeystroke", "1k"),
         "<=", 1.2),
        ("list page-down, 1M / 1k headwords",
         gui_time("BM_ListPageDown", "1M") / gui_time("BM_ListPageDown", "1k"), "<=", 1.2),
    ]
    # What stands between a goal and its figure, measured with callgrind
    # and strace on GCIDE (bench/ and docs/book-format.md), printed beside a
    # missed goal.
    why = {
        "one lookup and its entry / true":
            "of 1.19 M instructions (true: 0.13 M; vlx --version 0.09 M) the entry's"
            " text model takes 0.62 M, 0.22 M of them decoding its block and 0.10 M"
            " seeking the entry in it, opening the book 0.29 M (index 0.18 M, text"
            " 0.09 M) and printing 0.09 M; 110 page faults against 48, most of them"
            " first touches of the heap",
        "sdcv one lookup / vlx":
            "sdcv's own figure holds at 3.9-4.0 ms; the ratio swings with vlx's, whose"
            " cost is that of one lookup and its entry / true; three runs gave 4.17,"
            " 4.24 and 3.97",
        "*ing all hits / grep -c":
            "the first scan decodes every index page: about 110 instructions a key"
            " (3.5 key tokens each), 19 M of 32 M; grep does 8 M in all. Decoding the"
            " pages ahead on 2 to 8 threads was tried: a thread takes about 0.1 ms to"
            " start here and the threads' first touches of their heaps wait on each"
            " other, so the best (6 threads) was 5.1 ms against 5.8 ms on one",
        "sdcv 1,000 lookups / vlx":
            "one word of the list ('AEsthetical', which the book spells"
            " '\u00c6sthetical') is found only by its forms, and loading the English"
            " forms (Hunspell's en_US of 62,000 words, WordNet's exception lists)"
            " takes about 30 ms of the run; with --no-forms the 1,000 take 10 ms",
        "dict -m -s suffix / vlx *ing": "as *ing all hits: decoding every page first",
        "vlx peak memory / sdcv":
            "peak RSS counts the mapped book's and the static binary's page-cache"
            " folios, mapped whole by the kernel (2.6 MB of the binary; the book 0.4 MB"
            " once its cache pages are small, more right after import); private memory"
            " is 0.24-0.32 MB against sdcv's 0.74 MB",
        "book size / dictd files":
            "the token table's 65,535 bytes are full; see docs/book-format.md",
        "book size / gzip -9 of the text (moonshot)":
            "the token table's 65,535 bytes are full; see docs/book-format.md",
        "type-ahead keystroke, 1M / 1k headwords":
            "drawing dominates both (perf: the index lookup is about 1% of a"
            " keystroke, scrolling and painting the list 40%); runs spread 1.2 to 1.35"
            " on a quiet machine, 1.2 to 1.5 on a busy one",
    }
    print("# goals (ratios of medians)")
    for name, value, op, goal in goals:
        met = value <= goal if op == "<=" else value >= goal
        note = "" if met or name not in why else " (" + why[name] + ")"
        print("%s: %.2f (goal %s %g) %s%s" % (name, value, op, goal,
                                               "met" if met else "missed", note))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
