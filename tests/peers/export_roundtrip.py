#!/usr/bin/env python3
"""vlx export against the programs that read its output: Debian's GCIDE is
imported, exported as a dictd database that dictd serves (on 127.0.0.1, a
free port, a configuration of its own) and as a StarDict dictionary, and
every headword is looked up there: over the DICT protocol and with dict,
and with sdcv. Each must give the entry's text as the book holds it (vlx
export jsonl, read independently here). The exports also import back into
books with the same headwords.

Exit 77 (skipped) when dict-gcide, dictd, dict or sdcv is missing."""
import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

GCIDE = "/usr/share/dictd/gcide"
failures = []


def fail(what):
    failures.append(what)
    if len(failures) <= 20:
        print("FAIL:", what, file=sys.stderr)


def run(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, timeout=600, **kw)


def plain_text(entry):
    """An entry object as dictd and StarDict text: label, a space, the text,
    magenta stretches in braces."""
    out = []
    for line in entry["lines"]:
        text = "".join("{" + r["text"] + "}" if r["colour"] == 4 else r["text"]
                       for r in line["runs"] if r["text"])
        label = line["label"].rstrip(" ")
        out.append((label + " " + text if text else label) if label else text)
    return "\n".join(out) + "\n"


def normal(text):
    return "\n".join(l.rstrip() for l in text.strip("\n").split("\n"))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def dict_quote(word):
    return '"' + word.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dict_define_all(port, words, deadline):
    """DEFINE each word, pipelined, a thousand to a connection (dictd
    closes one after some two thousand); returns for each word the list of
    definition texts."""
    answers = []
    for at in range(0, len(words), 1000):
        answers += dict_define(port, words[at:at + 1000], deadline)
    return answers


def dict_define(port, words, deadline):
    answers = []
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        f = s.makefile("rwb")
        f.readline()
        for at in range(0, len(words), 200):
            if time.monotonic() > deadline:
                raise TimeoutError("the DICT lookups took too long")
            batch = words[at:at + 200]
            f.write(b"".join(b"DEFINE q " + dict_quote(w).encode() + b"\r\n" for w in batch))
            f.flush()
            for _ in batch:
                texts = []
                while True:
                    status = f.readline().decode()
                    code = status[:3]
                    if code in ("150",):
                        continue
                    if code == "151":
                        lines = []
                        while True:
                            l = f.readline().decode().rstrip("\r\n")
                            if l == ".":
                                break
                            lines.append(l[1:] if l.startswith("..") else l)
                        texts.append("\n".join(lines))
                        continue
                    if code in ("250", "552"):
                        break
                    raise RuntimeError("unexpected DICT answer: " + status)
                answers.append(texts)
        f.write(b"QUIT\r\n")
        f.flush()
    return answers


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--vlx", required=True)
    ap.add_argument("--every", type=int, default=1,
                    help="look up every Nth headword in dictd and sdcv (default all)")
    a = ap.parse_args()
    for tool in ("dictd", "dict", "sdcv"):
        if not shutil.which(tool):
            print(tool, "is not installed; skipped")
            return 77
    if not os.path.exists(GCIDE + ".index"):
        print("dict-gcide is not installed; skipped")
        return 77
    deadline = time.monotonic() + 600
    tmp = tempfile.mkdtemp(prefix="quillon-export-")
    dictd = None
    try:
        os.chmod(tmp, 0o755)  # dictd reads the files as its own user
        book = os.path.join(tmp, "gcide.vlx")
        run(a.vlx, "import", "dictd", GCIDE + ".index", GCIDE + ".dict.dz", "-o", book)
        entries = [json.loads(l) for l in
                   run(a.vlx, "export", "jsonl", book, "-o", "-").stdout.decode().splitlines()]
        headwords = [e["headword"] for e in entries]
        texts = {e["headword"]: plain_text(e) for e in entries}
        print(len(headwords), "headwords")

        # dictd
        base = os.path.join(tmp, "q")
        run(a.vlx, "export", "dictd", book, "-o", base)
        port = free_port()
        conf = os.path.join(tmp, "dictd.conf")
        with open(conf, "w") as f:
            f.write('global {\n listen_to 127.0.0.1\n port %d\n pid_file "%s/dictd.pid"\n}\n'
                    'database q { data "%s.dict.dz" index "%s.index" }\n' % (port, tmp, base, base))
        dictd = subprocess.Popen(["dictd", "-c", conf, "-d", "nodetach", "--locale", "C.UTF-8"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > started + 20 or dictd.poll() is not None:
                    raise RuntimeError("dictd did not start")
                time.sleep(0.1)
        asked = headwords[::a.every]
        answers = dict_define_all(port, asked, deadline)
        for w, got in zip(asked, answers):
            if normal(texts[w]) not in [normal(t) for t in got]:
                fail("dictd: %r: %d definitions, none the book's" % (w, len(got)))
        sample = headwords[::400]
        out = subprocess.run(["dict", "-h", "127.0.0.1", "-p", str(port), "-d", "q", "--"] + sample,
                             capture_output=True, timeout=120).stdout.decode()
        shown = normal("\n".join(l[2:] if l.startswith("  ") else l for l in out.split("\n")))
        for w in sample:
            if normal(texts[w]) not in shown:
                fail("dict: %r: the book's text is not shown" % w)
        print("dictd: %d headwords looked up, %d of them with dict" % (len(asked), len(sample)))

        # StarDict
        sd = os.path.join(tmp, "sd")
        os.mkdir(sd)
        run(a.vlx, "export", "stardict", book, "-o", os.path.join(sd, "g"))
        env = dict(os.environ, HOME=tmp, XDG_CACHE_HOME=os.path.join(tmp, "cache"))
        words = headwords[::a.every]
        for at in range(0, len(words), 2000):
            if time.monotonic() > deadline:
                raise TimeoutError("the sdcv lookups took too long")
            batch = words[at:at + 2000]
            got = {}
            res = subprocess.run(["sdcv", "-n", "-j", "-e", "-x", "-0", "-1", "-2", sd, "--"] + batch,
                                 capture_output=True, timeout=120, env=env).stdout.decode()
            for l in res.splitlines():
                for d in json.loads(l) if l.startswith("[") else []:
                    got.setdefault(d["word"], []).append(normal(d["definition"]))
            for w in batch:
                want = texts[w]
                if want.startswith(w + "\n"):
                    want = want[len(w) + 1:]
                if normal(want) not in got.get(w, []):
                    fail("sdcv: %r: the book's text is not given" % w)
        print("sdcv: %d headwords looked up" % len(words))

        # Back into books: the same headwords. dictd's keys are in lower case
        # without signs, so from dictd they come back as the texts spell
        # them, the same but for case and signs where a text spells its
        # headword otherwise ("AEon" as "Æon").
        def folded(words):
            return {"".join(c for c in w.casefold().replace("æ", "ae").replace("œ", "oe")
                            if c.isalnum() or c == " ") for w in words}
        for kind, args in (("stardict", [os.path.join(sd, "g.ifo")]),
                           ("dictd", [base + ".index", base + ".dict.dz"])):
            back = os.path.join(tmp, kind + ".vlx")
            run(a.vlx, "import", kind, *args, "-o", back)
            again = [l.split("\t", 1)[1] for l in
                     run(a.vlx, "headwords", back).stdout.decode().splitlines()]
            same = again == headwords if kind == "stardict" else folded(again) == folded(headwords)
            if not same:
                fail("vlx import %s of the export: %d headwords, %d in the book"
                     % (kind, len(again), len(headwords)))
            print("vlx import %s: %d headwords, %d written as in the book"
                  % (kind, len(again), len(set(again) & set(headwords))))
    finally:
        if dictd:
            dictd.terminate()
            dictd.wait(timeout=10)
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
