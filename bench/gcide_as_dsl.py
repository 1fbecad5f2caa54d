#!/usr/bin/env python3
"""Writes a DSL file (UTF-16LE with its mark, CR LF) from the JSON lines of
`vlx export jsonl`: each entry a card, its labels as [p] labels, magenta
stretches as references, a few media files, so that vlx import dsl can be
timed on a dictionary of a real size. Usage: gcide_as_dsl.py IN.jsonl OUT.dsl"""
import json
import sys


def escape(t):
    out = []
    for c in t:
        out.append("\\" + c if c in "[]{}()~@#\\<>^" else c)
    return "".join(out)


def main(src, dst):
    with open(src, encoding="utf-8") as f, open(dst, "w", encoding="utf-16-le", newline="") as out:
        out.write("\ufeff#NAME \"GCIDE as DSL\"\r\n#INDEX_LANGUAGE \"English\"\r\n"
                  "#CONTENTS_LANGUAGE \"English\"\r\n\r\n")
        for n, line in enumerate(f):
            e = json.loads(line)
            out.write(escape(e["headword"]) + "\r\n")
            for l in e["lines"][1:] or [{"label": "", "runs": [{"text": "-", "colour": 0}]}]:
                text = "".join("<<" + escape(r["text"]) + ">>" if r["colour"] == 4
                               else escape(r["text"]) for r in l["runs"])
                label = "[p]" + escape(l["label"]) + "[/p] " if l["label"] else ""
                media = " [s]w%d.wav[/s]" % n if n % 50 == 0 else ""
                out.write("\t[m1]" + label + text + media + "[/m]\r\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
