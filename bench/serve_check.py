#!/usr/bin/env python3
"""What the real dict client gets from vlx serve and from dictd on the same
GCIDE files: MATCH headword sets per strategy (20 words each), and DEFINE
texts against `vlx entry` (50 words). Prints 'name: value' lines.

usage: serve_check.py VLX BOOK WORDS VLX_PORT DICTD_PORT [DIFFS_FILE]
"""
import os
import socket
import subprocess
import sys
import unicodedata

# The database's name on both servers.
DB = os.environ.get("SERVE_DB", "gcide")


def spelling(word):
    """A headword as both servers' lists are compared: lower case, without
    accents, ligatures spelt out and apostrophes dropped, since the book
    spells GCIDE's headwords with the accents and ligatures of their entries
    ("Caf\u00e9", "\u00e6sthetic") where dictd's index has ASCII ("Caf'e",
    "aesthetic")."""
    word = unicodedata.normalize("NFKD", word.lower())
    word = "".join(c for c in word if not unicodedata.combining(c))
    return word.replace("\u00e6", "ae").replace("\u0153", "oe").replace("'", "")


def dict_match(port, strategy, word):
    """The headwords `dict -m` lists, folded the same way for both servers
    (spelling() above), surrounding spaces dropped (dictd keeps trailing
    ones)."""
    r = subprocess.run(["dict", "-h", "127.0.0.1", "-p", str(port), "-d", DB, "-m",
                        "-s", strategy, "-f", word], capture_output=True, text=True,
                       errors="replace", timeout=60)
    words = set()
    for line in r.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) >= 4 and parts[3].strip():
            words.add(spelling(parts[3].strip()))
    return words


def raw_define(port, word):
    """The 151 blocks of a DEFINE over a plain socket: (headword, text)."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        f = s.makefile("rb")
        f.readline()
        s.sendall(('DEFINE %s "%s"\r\nQUIT\r\n' % (DB, word)).encode())
        blocks, current, text = [], None, None
        for raw in f:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            if text is not None:
                if line == ".":
                    blocks.append((current, "".join(text)))
                    text = None
                else:
                    text.append((line[1:] if line.startswith("..") else line) + "\n")
                continue
            if line.startswith("151 "):
                current = line.split('"')[1]
                text = []
            elif line.startswith("221") or line[:1] in "45":
                break
    return blocks


def main():
    vlx, book, words_file, vport, dport = sys.argv[1:6]
    diffs = open(sys.argv[6], "w") if len(sys.argv) > 6 else open("/dev/null", "w")
    words = [w.strip() for w in open(words_file) if w.strip()]
    pick = words[:: max(1, len(words) // 20)][:20]
    queries = {
        "exact": pick,
        "prefix": [w[:4] for w in pick],
        "substring": [w[1:5] for w in pick],
        "suffix": [w[-4:] for w in pick],
        "re": ["^%s.*%s$" % (w[:3], w[-1]) for w in pick],
        "regexp": ["^%s.\\{1,3\\}%s$" % (w[:2], w[-2:]) for w in pick],
        "soundex": pick,
        "lev": pick,
        "word": pick,
        "first": pick,
        "last": pick,
    }
    total_same = 0
    for strategy, qs in queries.items():
        same = 0
        for q in qs:
            a, b = dict_match(dport, strategy, q), dict_match(vport, strategy, q)
            if a == b:
                same += 1
            else:
                print("%s %r: dictd only %s; vlx only %s" % (
                    strategy, q, sorted(a - b)[:8], sorted(b - a)[:8]), file=diffs)
        total_same += same
        print("match_same_%s: %d/%d" % (strategy, same, len(qs)))
    print("match_same_all: %d/%d" % (total_same, sum(len(q) for q in queries.values())))

    fifty = words[:: max(1, len(words) // 50)][:50]
    same = client_ok = 0
    for w in fifty:
        want = subprocess.run([vlx, "entry", book, "--word", w, "--no-color"],
                              capture_output=True, text=True, errors="replace").stdout
        got = [t for h, t in raw_define(vport, w) if h == w]
        if got and got[0] == want:
            same += 1
        else:
            print("DEFINE %r differs from vlx entry" % w, file=diffs)
        r = subprocess.run(["dict", "-h", "127.0.0.1", "-p", vport, "-d", DB, w],
                           capture_output=True, timeout=60)
        client_ok += r.returncode == 0 and b"definition" in r.stdout
    print("define_as_vlx_entry: %d/%d" % (same, len(fifty)))
    print("define_dict_client_ok: %d/%d" % (client_ok, len(fifty)))


if __name__ == "__main__":
    main()
