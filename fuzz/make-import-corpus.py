#!/usr/bin/env python3
"""Writes the seed inputs of the importer fuzz targets into fuzz/corpus/.

Each dictd and StarDict seed is one input: the files of a small dictionary
joined by the marker the target splits at (see the targets' comments)."""
import gzip
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
MARK = b"\n\xff\xff\n"


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


ENTRIES = [
    ("apple", "apple\n  1. A round fruit of a {tree}.\n  2. The tree itself.\n"),
    ("Äpfel", "Äpfel\n  German: apples; see {apple}.\n"),
    ("tree", "tree\n   n 1: a tall plant\n      with a trunk\n   Syn: arbor\n"),
    ("tree", "tree\n  Merged second definition.\n"),
    ("00-database-short", "00-database-short\n  Fruit Glossary\n"),
]

# JSON lines
put("import_jsonl", "seed.jsonl",
    b'{"headword": "apple", "text": "1. A fruit.\\n2. A tree."}\n\n'
    b'{"text": "escaped \\u00e9 \\"quoted\\" \\t tab", "headword": "caf\\u00e9", "x": [1, {"y": null}]}\n'
    b'{"headword": "apple", "text": "merged"}\n')
# The objects of vlx entry --json, with labels and colours.
put("import_jsonl", "seed-entries.jsonl",
    b'{"entry":0,"headword":"w","lines":[{"style":8,"label":"","runs":[{"text":"w","colour":5}]},'
    b'{"style":11,"label":"n","runs":[{"text":"","colour":1},{"text":"a","colour":7},'
    b'{"text":"b","colour":2},{"text":"","colour":0}]},{"style":9,"label":"","runs":[]},'
    b'{"style":9,"label":"","runs":[{"text":"","colour":0}]}]}\n'
    b'{"headword":"v","lines":[{"style":11,"label":"v","runs":[{"text":"{x}","colour":4}]}]}\n')

# dictd
B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def b64(n):
    s = ""
    while True:
        s = B64[n % 64] + s
        n //= 64
        if n == 0:
            return s


data = b""
index = b""
for word, text in ENTRIES:
    t = text.encode()
    index += word.encode() + b"\t" + b64(len(data)).encode() + b"\t" + b64(len(t)).encode() + b"\n"
    data += t
put("import_dictd", "seed-plain", index + MARK + data)
put("import_dictd", "seed-gzip", index + MARK + gzip.compress(data))
with tempfile.TemporaryDirectory() as tmp:
    p = os.path.join(tmp, "fruit.dict")
    with open(p, "wb") as f:
        f.write(data * 8)
    index8 = b""
    for i in range(8):
        for word, text in ENTRIES[:3]:
            off = data.find(text.encode()) + i * len(data)
            index8 += word.encode() + b"\t" + b64(off).encode() + b"\t" + b64(len(text.encode())).encode() + b"\n"
    try:
        subprocess.run(["dictzip", p], check=True)
        with open(p + ".dz", "rb") as f:
            put("import_dictd", "seed-dictzip", index8 + MARK + f.read())
    except (OSError, subprocess.CalledProcessError):
        pass

# StarDict
def stardict(sametype, fields_of):
    dict_bytes = b""
    idx = b""
    for word, text in ENTRIES[:4]:
        body = fields_of(text)
        idx += word.encode() + b"\0" + struct.pack(">II", len(dict_bytes), len(body))
        dict_bytes += body
    ifo = "StarDict's dict ifo file\nversion=2.4.2\nbookname=Fruit\nwordcount=4\n"
    if sametype:
        ifo += "sametypesequence=" + sametype + "\n"
    syn = b"pomme\0" + struct.pack(">I", 0) + b"arbre\0" + struct.pack(">I", 2)
    return ifo.encode() + MARK + idx + MARK + dict_bytes + MARK + syn


put("import_stardict", "seed-m", stardict("m", lambda t: t.encode()))
put("import_stardict", "seed-typed", stardict(None, lambda t: b"m" + t.encode() + b"\0"
                                              + b"h<p>An <b>HTML</b> &amp; &#233; field<br>line</p>\0"
                                              + b"W" + struct.pack(">I", 3) + b"bin"))
put("import_stardict", "seed-html", stardict("h", lambda t: ("<div>" + t + "<script>x</script></div>").encode()))

# XDXF, TEI and Wiktionary: the importers' test fixtures are the seeds.
fixtures = os.path.join(here, "..", "tests", "vlx", "fixtures")
for target, names in [("import_xdxf", ["fruit-visual.xdxf", "fruit-logical.xdxf"]),
                      ("import_tei", ["fruit.tei"]),
                      ("import_wiktionary", ["fruit-wiktionary.jsonl"])]:
    for name in names:
        with open(os.path.join(fixtures, name), "rb") as f:
            put(target, name, f.read())
# DSL: the test fixture as UTF-8 and as UTF-16LE with CR LF, with its
# abbreviations after the marker.
fixtures = os.path.join(here, "..", "tests", "vlx", "fixtures")
with open(os.path.join(fixtures, "sample.dsl"), "rb") as f:
    dsl = f.read()
with open(os.path.join(fixtures, "sample_abrv.dsl"), "rb") as f:
    abrv = f.read()
put("import_dsl", "seed-utf8", dsl + MARK + abrv)
put("import_dsl", "seed-utf16le",
    b"\xff\xfe" + dsl.decode().replace("\n", "\r\n").encode("utf-16-le"))
put("import_dsl", "seed-gzip", gzip.compress(dsl))
