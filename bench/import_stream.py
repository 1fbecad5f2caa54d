#!/usr/bin/env python3
"""Writes a made-up Wiktionary extract (wiktextract's JSON lines) to
standard output: WORDS words, each line carrying BALLAST bytes of
translations, which the importer reads past, so that the input grows with
BALLAST while the book stays the same.

usage: import_stream.py WORDS BALLAST
"""

import json
import sys

words, ballast = int(sys.argv[1]), int(sys.argv[2])
one = {"lang": "French", "code": "fr", "word": "mot", "sense": "a word"}
per = len(json.dumps(one)) + 2
translations = json.dumps([one] * max(1, ballast // per))
out = sys.stdout
for i in range(words):
    head = json.dumps({
        "word": "word%07d" % i, "pos": "noun", "sounds": [{"ipa": "/w\u025c\u02d0d/"}],
        "senses": [{"glosses": ["Gloss number %d of this word." % i],
                    "examples": [{"text": "An example."}]}]})
    out.write(head[:-1] + ', "translations": ' + translations + "}\n")
