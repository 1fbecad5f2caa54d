#!/usr/bin/env python3
"""Generates bookdata/transliteration_table.inc: close forms in code page 850
for Unicode characters the importers meet that code page 850 cannot show.

A character is shown when it is ASCII or a code page 850 byte whose display
form exists (not 0x80 in the high table of bookdata/codepage.cpp), other than
the shading bytes 0xB1 and 0xB2, which entry text reads as colour codes.

Close forms come from, in order: the hand-written table below; the letter with
its first diacritic when code page 850 has it (Vietnamese, pinyin); the
compatibility decomposition without its combining marks (ligatures, full-width
forms, letters with other diacritics). Run it from the repository root:

    python3 tools/dev/gen_transliteration.py > bookdata/transliteration_table.inc
"""
import re
import unicodedata

src = open("bookdata/codepage.cpp").read()


def array(name):
    body = re.search(name + r"\s*=\s*\{(.*?)\};", src, re.S).group(1)
    return [int(x, 16) for x in re.findall(r"0x([0-9A-Fa-f]+)", body)]


k850 = array("k850")
khigh = array("kHigh")
assert len(k850) == 128 and len(khigh) == 128

shown = {c: c for c in range(0x20, 0x7F)}
for i, u in enumerate(k850):
    b = 0x80 + i
    if b in (0xB1, 0xB2):
        continue
    if khigh[i] != 0x80 or b == 0x80:
        shown[u] = b

HAND = {
    0x2018: "'", 0x2019: "'", 0x201A: "'", 0x201B: "'", 0x2032: "'", 0x2035: "'",
    0x201C: '"', 0x201D: '"', 0x201E: '"', 0x201F: '"', 0x2033: '"', 0x2036: '"',
    0x2034: "'''", 0x2039: "<", 0x203A: ">", 0x02BC: "'", 0x02BB: "'", 0x02B9: "'",
    0x02BA: '"', 0x02C8: "'", 0x02CC: ",", 0x02D0: ":", 0x02D1: ".", 0x02CB: "`",
    0x02CA: "'", 0x02C6: "^", 0x02DC: "~", 0x00B4: "'",
    0x2010: "-", 0x2011: "-", 0x2012: "-", 0x2013: "-", 0x2014: "--", 0x2015: "--",
    0x2212: "-", 0x2043: "-", 0x2E3A: "--", 0x2E3B: "---",
    0x2022: "\u00b7", 0x2023: ">", 0x2043: "-", 0x2219: "\u00b7", 0x22C5: "\u00b7",
    0x2026: "...", 0x2030: "%o", 0x20AC: "EUR", 0x2122: "TM", 0x2116: "No",
    0x2020: "+", 0x2021: "++", 0x2044: "/", 0x2215: "/", 0x2216: "\\",
    0x2190: "<-", 0x2192: "->", 0x2191: "^", 0x2193: "v", 0x2194: "<->",
    0x21D0: "<=", 0x21D2: "=>", 0x21D4: "<=>", 0x2264: "<=", 0x2265: ">=",
    0x2260: "/=", 0x2248: "~", 0x223C: "~", 0x2261: "=", 0x2217: "*", 0x221E: "oo",
    0x00D7: "x", 0x00F7: "/", 0x00A0: " ", 0x0192: "f", 0x0131: "i", 0x00AF: "-",
    0x2017: "_", 0x25A0: "#", 0x2591: "#", 0x2592: "#", 0x2593: "#", 0x2588: "#",
    0x2584: "#", 0x2580: "#", 0x25CF: "\u00b7", 0x25E6: "o", 0x25CB: "o",
    0x2713: "v", 0x2717: "x", 0x2605: "*", 0x2606: "*", 0x00B8: ",",
    0x0152: "OE", 0x0153: "oe", 0x0132: "IJ", 0x0133: "ij", 0x0110: "D", 0x0111: "d",
    0x0126: "H", 0x0127: "h", 0x0141: "L", 0x0142: "l", 0x0166: "T", 0x0167: "t",
    0x014A: "N", 0x014B: "n", 0x0138: "k", 0x0149: "'n", 0x017F: "s", 0x0180: "b",
    0x0189: "D", 0x0197: "I", 0x019A: "l", 0x01B5: "Z", 0x01B6: "z", 0x01E4: "G",
    0x01E5: "g", 0x0246: "E", 0x0247: "e", 0x1E9E: "SS", 0x0251: "a", 0x0250: "a",
    0x0252: "o", 0x0254: "o", 0x0259: "e", 0x025A: "er", 0x025B: "e", 0x025C: "e",
    0x0261: "g", 0x0262: "G", 0x0268: "i", 0x026A: "i", 0x026B: "l", 0x0271: "m",
    0x0272: "n", 0x014B: "n", 0x0273: "n", 0x0274: "N", 0x0275: "o", 0x0279: "r",
    0x027E: "r", 0x0280: "R", 0x0281: "R", 0x0283: "sh", 0x0288: "t", 0x0289: "u",
    0x028A: "u", 0x028B: "v", 0x028C: "u", 0x028D: "w", 0x028E: "y", 0x028F: "Y",
    0x0292: "zh", 0x0294: "'", 0x0295: "'", 0x0298: "o", 0x0299: "B", 0x029C: "H",
    0x029D: "j", 0x029F: "L", 0x03B8: "th", 0x0278: "f", 0x0264: "o", 0x026F: "u",
    0x0265: "h", 0x0266: "h", 0x0267: "h", 0x0282: "s", 0x0290: "z", 0x0291: "z",
    0x0256: "d", 0x0257: "d", 0x0253: "b", 0x0260: "g", 0x0284: "j", 0x0255: "c",
    0x2002: " ", 0x2003: " ", 0x2009: " ", 0x200A: " ", 0x202F: " ", 0x3000: " ",
}
# Box drawing: horizontal lines, vertical lines, everything else a corner.
for c in range(0x2500, 0x2580):
    name = unicodedata.name(chr(c), "")
    if c in shown or c in HAND:
        continue
    if "HORIZONTAL" in name and "VERTICAL" not in name:
        HAND[c] = "=" if "DOUBLE" in name else "-"
    elif "VERTICAL" in name and "HORIZONTAL" not in name and "AND" not in name:
        HAND[c] = "|"
    else:
        HAND[c] = "+"

COMBINING = range(0x0300, 0x0370)


def representable(s):
    return s and all(ord(ch) in shown for ch in s) and not any(ch in "{}" for ch in s)


def close_form(c):
    if c in HAND:
        return HAND[c]
    ch = chr(c)
    nfd = unicodedata.normalize("NFD", ch)
    if len(nfd) >= 2 and ord(nfd[1]) in COMBINING:
        first = unicodedata.normalize("NFC", nfd[0] + nfd[1])
        if len(first) == 1 and ord(first) in shown:
            return first
        # Double acute reads closest as the diaeresis (Hungarian o and u).
        if nfd[1] == "\u030b":
            umlaut = unicodedata.normalize("NFC", nfd[0] + "\u0308")
            if len(umlaut) == 1 and ord(umlaut) in shown:
                return umlaut
    nfkd = unicodedata.normalize("NFKD", ch)
    stripped = "".join(x for x in nfkd if ord(x) not in COMBINING)
    stripped = "".join(HAND.get(ord(x), x) for x in stripped)
    if stripped != ch and representable(stripped) and len(stripped) <= 4:
        return stripped
    return None


rows = []
for c in range(0xA0, 0x10000):
    if c in shown or 0xD800 <= c < 0xE000 or c in COMBINING:
        continue
    form = close_form(c)
    if form is None or not representable(form):
        continue
    data = "".join("\\x%02X" % shown[ord(x)] for x in form)
    rows.append((c, data))

compose = []
for u, b in sorted(shown.items()):
    nfd = unicodedata.normalize("NFD", chr(u))
    if len(nfd) == 2 and ord(nfd[0]) < 0x80 and ord(nfd[1]) in COMBINING:
        compose.append((ord(nfd[0]), ord(nfd[1]), b))

print("// Generated by tools/dev/gen_transliteration.py; do not edit.")
print("// CLOSE_FORM(code point, close form in code page 850)")
print("// COMPOSED(base letter, combining mark, code page 850 byte)")
for c, data in rows:
    print('CLOSE_FORM(0x%04X, "%s")' % (c, data))
for base, mark, b in compose:
    print("COMPOSED('%s', 0x%04X, 0x%02X)" % (chr(base), mark, b))
