"""A second, separately written reading of the Quillon book format.

`write_book` builds a book from headwords and entry texts, taking the
liberties the format allows (either index byte order, page start offsets,
key tokens that run across keys, negative count deviations, a Huffman code
built its own way, sections in any order, ...). `Book` reads a book file
back byte by byte and answers lookups the way the reader is meant to, so
that `crosscheck.py` can compare its answers with those of `vlx`.
"""

import bisect
import heapq
import random
import struct

# ---------------------------------------------------------------- code pages

HIGH = bytes.fromhex(
    "E7 FC E9 E2 E4 E0 E5 E7 EA EB E8 EF EE EC C4 C5"
    "C9 E6 C6 F4 F6 F2 FB F9 FF D6 DC F8 A3 D8 80 80"
    "E1 ED F3 FA F1 D1 AA BA BF AE AC BD BC A1 AB BB"
    "80 82 83 80 80 C1 C2 C0 A9 80 80 80 80 A2 A5 80"
    "80 80 80 80 80 80 E3 C3 80 80 80 80 80 80 80 A4"
    "F0 D0 CA CB C8 80 CD CE CF 80 80 80 80 A6 CC 80"
    "D3 DF D4 D2 F5 D5 B5 FE DE DA DB D9 FD DD AF B4"
    "AD B1 80 BE B6 A7 80 B8 B0 A8 B7 B9 B3 B2 80 80")
assert len(HIGH) == 128

LOW = {0x00: 0x00, 0x02: 0x02, 0x14: 0xA6, 0x15: 0xA4, 0x18: 0xA5, 0x1E: 0xC6}


def display_byte(b):
    if b < 0x20:
        return LOW.get(b, 0xD7)
    if b < 0x80:
        return b
    return HIGH[b - 0x80]


def strdupcnv(data):
    return data.translate(_DISPLAY)


def _ansi_char(b):
    if b == 0x80:
        return "\ufffd"
    try:
        return bytes([b]).decode("cp1252")
    except UnicodeDecodeError:
        return chr(b)  # the five bytes cp1252 leaves open


_DISPLAY = bytes(display_byte(b) for b in range(256))
_ANSI = {b: _ansi_char(b) for b in range(256) if chr(b) != _ansi_char(b)}


def ansi_to_unicode(data):
    return data.decode("latin-1").translate(_ANSI)


def show(oem):
    """How vlx prints book text: display conversion, then cp1252."""
    return ansi_to_unicode(strdupcnv(oem))


# The ANSI-to-OEM conversion typed text goes through: the inverse of the
# high table where that inverse is unambiguous.
_inv = {}
for _i, _a in enumerate(HIGH):
    _inv.setdefault(_a, []).append(0x80 + _i)
OEM_OF_ANSI = {a: v[0] for a, v in _inv.items() if len(v) == 1 and a != 0x80}


def typed(word):
    """Unicode text as typed -> book bytes, or None if not cleanly typeable."""
    out = []
    for ch in word:
        try:
            b = ch.encode("cp1252")[0]
        except UnicodeEncodeError:
            return None
        if b < 0x80:
            out.append(b)
        elif b in OEM_OF_ANSI:
            out.append(OEM_OF_ANSI[b])
        else:
            return None
    return bytes(out)


# ------------------------------------------------------------ key encodings

def _fold_table():
    t = [None] * 256
    t[0x20] = 0x20
    for b in range(0x30, 0x3A):
        t[b] = b
    for b in range(0x41, 0x5B):
        t[b] = b + 0x20
    for b in range(0x61, 0x7B):
        t[b] = b
    t[0x7B], t[0x7D] = 0x7B, 0x7D
    groups = {
        "c": [0x80, 0x87],
        "u": [0x81, 0x96, 0x97, 0x9A, 0xA3],
        "e": [0x82, 0x88, 0x89, 0x8A, 0x90],
        "a": [0x83, 0x84, 0x85, 0x86, 0x8E, 0x8F, 0x91, 0x92, 0xA0, 0xA6],
        "i": [0x8B, 0x8C, 0x8D, 0xA1],
        "o": [0x93, 0x94, 0x95, 0x99, 0xA2, 0xA7],
        "y": [0x98],
        "n": [0xA4, 0xA5],
    }
    for ch, bs in groups.items():
        for b in bs:
            t[b] = ord(ch)
    return t


FOLD = _fold_table()


def v1_encode(w):
    prim = bytearray()
    for c in w:
        if c == 0xE1:
            prim += b"ss"
        elif FOLD[c] is not None:
            prim.append(FOLD[c])
    last = -1
    for i, c in enumerate(w):
        if not (c == 0x20 or 0x61 <= c <= 0x7A or 0x30 <= c <= 0x39):
            last = i
    if last < 0:
        return bytes(prim)
    sec = bytearray()
    for c in w[: last + 1]:
        if FOLD[c] == c:
            sec.append(1)
        elif 0x41 <= c <= 0x5A:
            sec.append(0x41)
        else:
            sec.append(c)
    return bytes(prim) + b"\x01" + bytes(sec)


def v1_decode(k):
    prim, _, sec = k.partition(b"\x01")
    if not sec:
        return k
    out = bytearray()
    pos = 0
    for s in sec:
        if s == 1:
            out.append(prim[pos])
            pos += 1
        elif s == 0x41:
            out.append(prim[pos] - 0x20)
            pos += 1
        else:
            out.append(s)
            if s == 0xE1:
                pos += 2
            elif FOLD[s] is not None:
                pos += 1
    out += prim[pos:]
    return bytes(out)


class Collation:
    """Version-2 tables: our own small alphabet with a few expansions."""

    def __init__(self, rng, high=False):
        # Primary weights: space 1, digits 2..11, letters from lb on; with
        # high, the letters' key bytes lie above 0x7F.
        letters = "abcdefghijklmnopqrstuvwxyz"
        lb = 0x6C if high else 12
        self.U = lb + 26 + rng.randint(0, 3)  # spare columns nobody reads
        prim = {0x20: 1}
        for i in range(10):
            prim[0x30 + i] = 2 + i
        for i, ch in enumerate(letters):
            prim[ord(ch)] = lb + i
        # Secondary rows: 0 lower, 1 capital, 2 and 3 accented forms.
        rows = {0: {}, 1: {}, 2: {}, 3: {}}
        for b, p in prim.items():
            rows[0][p] = b
        for i, ch in enumerate(letters):
            rows[1][lb + i] = ord(ch.upper())
        accents = {
            2: {"e": 0x82, "a": 0xA0, "u": 0xA3, "o": 0xA2, "i": 0xA1, "E": None},
            3: {"e": 0x8A, "a": 0x85, "u": 0x97, "o": 0x95, "i": 0x8D, "n": 0xA4},
        }
        for s, m in accents.items():
            for ch, b in m.items():
                if b is not None:
                    rows[s][prim[ord(ch)]] = b
        self.S1 = 4
        self.V = self.S1 + rng.randint(0, 2)  # and spare rows
        self.L = rng.choice([3, 4, 5])
        self.junk = bytes([0x2A, 0x2B, 0x2C])
        # Expansions, stored in a shuffled order; the secondary map names them.
        exps = [(0xE1, "ss"), (0x91, "ae"), (0x92, "ae"), (0x9C, "lb")]
        order = list(range(len(exps)))
        rng.shuffle(order)
        self.exp_records = []  # (string of primary weights, secondary weight, char)
        self.S2 = self.S1 + len(exps)
        secmap = [0] * len(exps)
        self.pairs = [(0xFE, self.S2) for _ in range(256)]  # unknown: like '-'
        for rec_no, ei in enumerate(order):
            ch, s = exps[ei]
            sw = self.S1 + ei
            self.exp_records.append((bytes(prim[ord(c)] for c in s), sw, ch))
            secmap[ei] = rec_no
            self.pairs[ch] = (0xFF, rec_no)
        seconly = [ord("-"), ord("'"), ord("."), 0xB3]
        for i, ch in enumerate(seconly):
            secmap.append(ch)
            self.pairs[ch] = (0xFE, self.S2 + i)
        self.secmap = secmap
        self.Q = len(secmap)
        self.K = len(self.exp_records)
        self.table = [[rng.randrange(0x21, 0x7F) for _ in range(self.U)] for _ in range(self.V)]
        for s, m in rows.items():
            for p, b in m.items():
                self.table[s][p] = b
                self.pairs[b] = (p, s)
        self.alphabet = bytes(sorted(b for b in range(256) if self.pairs[b][0] != 0xFE
                                     or b in seconly))

    def tables_bytes(self):
        out = bytearray([self.S1, self.S2, self.U, self.V, self.Q, self.L, self.K])
        for a, b in self.pairs:
            out += bytes([a, b])
        for s, sw, ch in self.exp_records:
            # Bytes after the string's NUL are not part of it.
            out += s + b"\0" + self.junk[:self.L - len(s) - 1] + bytes([sw, ch])
        for row in self.table:
            out += bytes(row)
        out += bytes(self.secmap)
        return bytes(out)


class Collation2:
    """The same tables, read back from a section."""

    @staticmethod
    def parse(data, pos):
        c = Collation2()
        if pos + 7 > len(data):
            raise ValueError("version-2 tables run past the file")
        c.S1, c.S2, c.U, c.V, c.Q, c.L, c.K = data[pos:pos + 7]
        pos += 7
        c.pairs = [(data[pos + 2 * i], data[pos + 2 * i + 1]) for i in range(256)]
        pos += 512
        c.exp_records = []
        for _ in range(c.K):
            rec = data[pos:pos + c.L + 2]
            s = rec[:c.L].split(b"\0", 1)[0]
            c.exp_records.append((s, rec[c.L], rec[c.L + 1]))
            pos += c.L + 2
        c.table = [data[pos + r * c.U:pos + (r + 1) * c.U] for r in range(c.V)]
        pos += c.U * c.V
        c.secmap = data[pos:pos + c.Q]
        return c


def v2_encode(c, w):
    key = bytearray()
    sec = bytearray()
    for ch in w:
        a, b = c.pairs[ch]
        if a == 0xFF:
            s, sw, _ = c.exp_records[b]
            key += bytes((x + 0x20) & 0xFF for x in s)
            sec.append((sw + 0x20) & 0xFF)
        elif a == 0xFE:
            sec.append((b + 0x20) & 0xFF)
        else:
            key.append((a + 0x20) & 0xFF)
            sec.append((b + 0x20) & 0xFF)
    while sec and sec[-1] == 0x20:
        sec.pop()
    if sec:
        return bytes(key) + b"\x01" + bytes(sec)
    return bytes(key)


def v2_decode(c, k):
    prim, _, sec = k.partition(b"\x01")
    out = bytearray()
    pos = 0
    for byte in sec:
        s = (byte - 0x20) & 0xFF
        if s < c.S1:
            out.append(c.table[s][prim[pos] - 0x20])
            pos += 1
        elif s < c.S2:
            e = c.secmap[s - c.S1]
            out.append(c.exp_records[e][2])
            pos += len(c.exp_records[e][0])
        else:
            out.append(c.secmap[s - c.S1])
    for p in prim[pos:]:
        out.append(c.table[0][p - 0x20])
    return bytes(out)


# ------------------------------------------------------------------ writer

class Options:
    def __init__(self, **kw):
        self.version = 1
        self.swapped = False
        self.seed = 0
        self.max_per_page = 9
        self.g_extra = 0          # G above the mean keys per page
        self.first_page_extra = 0
        self.with_separator = True
        self.block_size = 16
        self.group_size = 4
        self.width = 2
        self.early_b0 = False     # start groups one block early (negative e[1])
        self.length_limit = None  # limit Huffman code lengths
        self.tie_reverse = False
        self.text_first = False
        self.m_extra = 3
        self.random_nibbles = True
        self.title = b"Crosscheck"
        self.labels = {}
        self.pad_lengths = 0
        self.long_codes = False
        self.high_weights = False
        self.exact_fit = False
        self.spare_chars = False
        self.key_tokens = "mixed"  # "single" for single bytes only
        self.__dict__.update(kw)


def _huffman_lengths(freqs, tie_reverse, limit):
    """Code lengths for freqs (list of weights > 0), one per item."""
    n = len(freqs)
    if n == 1:
        return [1]
    heap = []
    for i, f in enumerate(freqs):
        heap.append((f, -i if tie_reverse else i, [i]))
    heapq.heapify(heap)
    depth = [0] * n
    serial = n
    while len(heap) > 1:
        f1, _, a = heapq.heappop(heap)
        f2, _, b = heapq.heappop(heap)
        for i in a + b:
            depth[i] += 1
        serial += 1
        heapq.heappush(heap, (f1 + f2, -serial if tie_reverse else serial, a + b))
    if limit:
        # Clamp and repair the Kraft sum by lengthening the shortest
        # codes that can still grow: not optimal, but a valid code.
        depth = [min(d, limit) for d in depth]
        while sum(2.0 ** -d for d in depth) > 1.0:
            cands = [j for j in range(n) if depth[j] < limit]
            j = max(cands, key=lambda j: (depth[j], -freqs[j]))
            depth[j] += 1
    return depth


def _canonical(lengths_in_symbol_order):
    L = max(lengths_in_symbol_order)
    counts = [0] * (L + 1)
    for ln in lengths_in_symbol_order:
        counts[ln] += 1
    codes = []
    nxt = {}
    code = 0
    for i in range(1, L + 1):
        code = 2 * (code + counts[i - 1]) if i > 1 else 0
        nxt[i] = code
    for ln in lengths_in_symbol_order:
        codes.append((nxt[ln], ln))
        nxt[ln] += 1
    return L, counts[1:], codes


def first_page_fits(a, b, n):
    return 16 + a + 3 * n + b + 7 + 512 + 2000 < 0xFFFF * 64


def _p16(v, swapped):
    return struct.pack(">H" if swapped else "<H", v & 0xFFFF)


def write_book(entries, opts):
    """entries: list of (headword bytes, list of token byte strings).

    Headwords whose stored keys coincide keep only the first. Returns
    (book bytes, the sorted list of (stored key, headword, tokens))."""
    rng = random.Random(opts.seed)
    coll = Collation(rng, opts.high_weights) if opts.version == 2 else None

    def enc(w):
        return v2_encode(coll, w) if coll else v1_encode(w)

    seen = {}
    for hw, toks in entries:
        k = enc(hw)
        if k not in seen:
            seen[k] = (hw, toks)
    rows = sorted((k, hw, toks) for k, (hw, toks) in seen.items())
    keys = [r[0] for r in rows]
    T = len(keys)

    # ---- pages
    counts = []
    left = T
    while left > 0:
        c = min(left, rng.randint(1, opts.max_per_page))
        counts.append(c)
        left -= c
    N = len(counts)
    streams, nibbles, first_keys = [], [], []
    pos = 0
    for c in counts:
        pk = keys[pos:pos + c]
        first_keys.append(pk[0])
        prev = pk[0]
        st = bytearray()
        nib = []
        for k in pk:
            common = 0
            while common < min(len(prev), len(k), 15) and prev[common] == k[common]:
                common += 1
            p = rng.randint(0, common) if opts.random_nibbles and rng.random() < 0.3 else common
            nib.append(p)
            st += k[p:] + b"\n"
            prev = k
        streams.append(bytes(st))
        nibbles.append(nib)
        pos += c

    # ---- key tokens: every byte alone, then pieces that run across keys,
    # and a few "lead-in" tokens whose first bytes a page skips by o[k].
    used = sorted(set(b for s in streams for b in s))
    tokens = [bytes([b]) for b in used]
    lead_ins = {}
    if opts.key_tokens == "mixed":
        for k in range(N):
            if len(tokens) < 200 and rng.random() < 0.4:
                # Mostly short; now and then past 127, where a signed
                # reading of o[k] would go wrong.
                junk = bytes([rng.choice(used)]) * (rng.randint(1, 3) if rng.random() < 0.9 else rng.randint(128, 250))
                t = junk + streams[k][:2]
                if t not in tokens:
                    tokens.append(t)
                    lead_ins[k] = (t, len(junk))
        freq = {}
        for s in streams[:2000]:
            for ln in (2, 3, 4):
                for i in range(0, len(s) - ln + 1, ln - 1):
                    freq[s[i:i + ln]] = freq.get(s[i:i + ln], 0) + 1
        have = set(tokens)
        for t, _ in sorted(freq.items(), key=lambda kv: (-kv[1] * len(kv[0]), kv[0])):
            if len(tokens) >= 250:
                break
            if t not in have:
                tokens.append(t)
                have.add(t)
    rng.shuffle(tokens)
    while len(tokens) < 256:
        tokens.insert(rng.randrange(len(tokens) + 1), b"")  # unused, empty
    tok_no = {t: i for i, t in enumerate(tokens) if t}
    lead_set = set(t for t, _ in lead_ins.values())
    lens = sorted(set(len(t) for t in tok_no if t not in lead_set), reverse=True)
    maxlen = lens[0]
    offsets, page_tokens = [], []
    for k in range(N):
        s = streams[k]
        out = []
        i = 0
        o = 0
        if k in lead_ins:
            t, o = lead_ins[k]
            out.append(tok_no[t])
            i = len(t) - o
        elif opts.key_tokens == "mixed" and rng.random() < 0.15:
            # A first token skipped whole: the reader starts at its end.
            t = rng.choice(list(tok_no))
            out.append(tok_no[t])
            o = len(t)
        while i < len(s):
            tail = s[i:]
            if len(tail) < maxlen and opts.key_tokens == "mixed":
                # The last token may run on past the page's last line feed.
                over = [t for t in tok_no if len(t) > len(tail) and t.startswith(tail)]
                if over and rng.random() < 0.5:
                    out.append(tok_no[rng.choice(sorted(over))])
                    break
            for ln in lens:
                if ln > len(s) - i:
                    continue
                t = s[i:i + ln]
                if t in tok_no:
                    out.append(tok_no[t])
                    i += ln
                    break
        offsets.append(o)
        page_tokens.append(bytes(out))
    pages_raw = []
    for k in range(N):
        nib = nibbles[k]
        area = bytearray((len(nib) + 1) // 2)
        for i, p in enumerate(nib):
            if i % 2 == 0:
                area[i // 2] |= p << 4
            else:
                area[i // 2] |= p
        if len(nib) % 2:
            area[-1] |= rng.randrange(16)  # the unused low nibble
        pages_raw.append(bytes(area) + page_tokens[k])
    P = max(len(p) for p in pages_raw) + (0 if opts.exact_fit else rng.randint(0, 5))
    P = max(P, 8)

    mean = T / N
    G = max(1, int(round(mean)) + opts.g_extra)
    dev = []
    tot = 0
    for k in range(N):
        tot += counts[k]
        dev.append(tot - G * k)
    assert all(-32768 <= d <= 32767 for d in dev), "deviation out of range"
    used_toks = set(b for p in page_tokens for b in p)
    opts.stats = {
        "pages with o[k] > 0": sum(1 for o in offsets if o),
        "pages with o[k] > 127": sum(1 for o in offsets if o > 127),
        "pages starting past a whole token": sum(1 for k in range(N) if offsets[k] == len(tokens[page_tokens[k][0]])),
        "pages with an odd key count": sum(1 for c in counts if c % 2),
        "negative deviations": sum(1 for d in dev if d < 0),
        "first keys over 15 bytes": sum(1 for k in first_keys if len(k) > 15),
        "key tokens holding a line feed": sum(1 for t in used_toks if b"\n" in tokens[t][:-1]),
        "page first page above minimum": opts.first_page_extra,
    }
    M = max(len(k) for k in keys) + 1 + opts.m_extra
    pool = b"".join(t + b"\0" for t in tokens)
    pkpool = b"".join(k + b"\n" for k in first_keys)
    assert len(pool) <= 0xFFFF and len(pkpool) <= 0xFFFF and N <= 0xFFFF, "index header too big"
    assert first_page_fits(len(pool), len(pkpool), N)
    sw = opts.swapped
    hdr = bytearray()
    hdr += _p16(0x0FFA if opts.version == 1 else 0x0FFB, sw)
    hdr += b"\0\0"  # first page, filled below
    hdr += _p16(N, sw) + _p16(P, sw) + _p16(M, sw) + _p16(len(pool), sw) + _p16(len(pkpool), sw)
    hdr += pool + _p16(G, sw)
    for d in dev:
        hdr += _p16(d, sw)
    hdr += bytes(offsets) + pkpool
    if coll:
        hdr += coll.tables_bytes()
    first_page = (len(hdr) + P - 1) // P + opts.first_page_extra
    hdr[2:4] = _p16(first_page, sw)
    index = bytearray(hdr) + rng.randbytes(first_page * P - len(hdr))
    for raw in pages_raw:
        index += raw + bytes([rng.choice([0, 0xFF, 0x41])]) * (P - len(raw))

    text = _write_text([r[2] for r in rows], opts, rng, opts.stats)

    # ---- info section
    info = bytearray(1512)
    info[0:2] = struct.pack("<H", 0x1234)
    info[4:4 + len(opts.title)] = opts.title
    for n, lab in opts.labels.items():
        info[192 + 20 * n:192 + 20 * n + len(lab)] = lab

    book = bytearray(16) + info
    gap = lambda: rng.randbytes(rng.randint(0, 9))  # noqa: E731
    parts = [("text", text), ("index", index)] if opts.text_first else [("index", index), ("text", text)]
    offs = {}
    for name, data in parts:
        book += gap()
        offs[name] = len(book)
        book += data
    book += gap()
    book[0:16] = struct.pack("<IIII", 16, offs["index"], offs["text"], 0xDEADBEEF)
    return bytes(book), rows


def _write_text(entry_tokens, opts, rng, stats):
    # Token table: every distinct token, numbered by falling frequency,
    # with the separator symbol either first (token 0 left unused) or last.
    freq = {}
    for toks in entry_tokens:
        for t in toks:
            freq[t] = freq.get(t, 0) + 1
    order = sorted(freq, key=lambda t: (-freq[t], t))
    where = rng.choice(["first", "middle", "last"]) if opts.with_separator else None
    table = list(order)
    if where == "first":
        table.insert(0, b"\x00unused")
    elif where == "middle":
        table.insert(min(len(table), 3), b"unused")
    if rng.random() < 0.5:
        table.append(b"")  # a token nobody uses
    no = {t: i for i, t in enumerate(table) if t in freq}
    if opts.with_separator:
        sep = {"first": 0, "middle": min(len(order), 3), "last": len(table)}[where]
    else:
        sep = -1 - rng.randrange(5)
    symbols_per_entry = []
    for toks in entry_tokens:
        s = [no[t] for t in toks]
        if opts.with_separator:
            s = [sep] + s
        else:
            assert len(s) == 1
        symbols_per_entry.append(s)
    nsym = max(max(no.values()), sep) + 1
    sfreq = [0] * nsym
    for s in symbols_per_entry:
        for x in s:
            sfreq[x] += 1
    # Every symbol below nsym gets a code; one more, never written, keeps
    # the all-ones code out of the table so padding never decodes.
    weights = [f + 1 for f in sfreq] + [0.5]
    limit = opts.length_limit
    if limit:
        limit = max(limit, (len(weights) - 1).bit_length() + 1)
    if opts.long_codes:
        # Not Huffman at all: lengths 1, 2, 3, ... up to 20, then the rest
        # at one length, which gives codes of well over 16 bits.
        n = len(weights)
        head = min(n - 1, 20)
        rest = n - head
        lengths = list(range(1, head + 1)) + [head + max(1, (rest - 1).bit_length())] * rest
    else:
        lengths = _huffman_lengths(weights, opts.tie_reverse, limit)
    lengths = sorted(lengths)
    L, counts, codes = _canonical(lengths)
    # The last code (the phantom, all ones when the code is complete) is
    # left out of the table.
    counts[L - 1] -= 1
    if opts.pad_lengths:
        # Declare a longer maximum than any code has, with empty counts.
        counts += [0] * opts.pad_lengths
        L += opts.pad_lengths
    # Blocks.
    bits_per_block = opts.block_size * 8
    blocks = []
    cur = []
    curbits = 0
    starts = []  # start number of each block
    sep_seen = 0
    sym_index = 0
    pending_start = True
    for e, s in enumerate(symbols_per_entry):
        for x in s:
            code, ln = codes[x]
            if curbits + ln > bits_per_block:
                blocks.append(cur)
                cur, curbits = [], 0
                pending_start = True
            if pending_start:
                starts.append(sep_seen if opts.with_separator else sym_index)
                pending_start = False
            cur.append((code, ln))
            curbits += ln
            if x == sep and opts.with_separator:
                sep_seen += 1
            sym_index += 1
    if cur or not blocks:
        blocks.append(cur)
        if pending_start:
            starts.append(sep_seen if opts.with_separator else sym_index)
    stats["blocks ending in a separator"] = sum(1 for b in blocks if b and b[-1] == codes[sep]) if sep >= 0 else 0
    stats["tokens ending in escape"] = sum(1 for t in freq if t.endswith(b"\x1b"))
    stats["entries without tokens"] = sum(1 for t in entry_tokens if not t)
    stats["code lengths"] = (min(lengths), L)
    stats["separator symbol"] = sep
    data = bytearray()
    for blk in blocks:
        bits = "".join(format(c, "0%db" % ln) for c, ln in blk)
        bits += "1" * (bits_per_block - len(bits))
        data += int(bits, 2).to_bytes(opts.block_size, "big")
    nentries = len(entry_tokens)
    # Block index.
    G2 = opts.group_size
    W = opts.width
    ngroups = (nentries + G2 - 1) // G2
    recs = []
    allstarts = starts + [nentries + 1]  # a virtual block after the last
    for g in range(ngroups):
        gG = g * G2
        b0 = bisect.bisect_right(starts, gG) - 1
        if opts.early_b0 and W == 2:
            b0 = max(0, b0 - rng.randint(0, int(opts.early_b0)))
        els = [gG - starts[b0]]
        prev = gG
        j = b0 + 1
        while True:
            st = allstarts[j]
            els.append(st - prev)
            prev = st
            if st > gG + G2 - 1 or j == len(allstarts) - 1:
                break
            j += 1
        recs.append((b0, els))
    stats["negative block-index elements"] = sum(1 for _, els in recs for e in els if e < 0)
    for b0, els in recs:
        for e in els:
            if W == 1:
                assert 0 <= e <= 255, "element does not fit one byte"
            else:
                assert -32768 <= e <= 32767
    R = max(24, max(4 + W * len(els) for _, els in recs)) + rng.randint(0, 6)
    bindex = bytearray(struct.pack(">IIIIII", 0x00112233, nentries, 0, R, G2, W))
    bindex += bytes(R - len(bindex))
    for b0, els in recs:
        r = bytearray(struct.pack(">I", b0))
        for e in els:
            r += struct.pack(">B" if W == 1 else ">h", e)
        bindex += r + bytes(R - len(r))
    ctab = struct.pack(">I", L) + b"".join(struct.pack(">I", c) for c in counts)
    # Container: the header, then its three parts in a shuffled order.
    parts = [("data", bytes(data)), ("codes", ctab), ("bindex", bytes(bindex))]
    rng.shuffle(parts)
    body = bytearray()
    offs = {}
    for name, d in parts:
        body += bytes(rng.randint(0, 3))
        offs[name] = 32 + len(body)
        body += d
    cont = struct.pack(">IIIIIIIi", 0x76232828, offs["data"], offs["codes"], offs["bindex"],
                       nentries, len(blocks), opts.block_size, sep) + bytes(body)
    # Text section: token table, then the container after a small gap.
    ends = []
    chars = bytearray()
    for t in table:
        chars += t
        ends.append(len(chars))
    if opts.spare_chars:
        chars += b"spare"  # characters after the last token
    assert len(chars) <= 0xFFFF and len(table) <= 0xFFFF
    head = struct.pack("<IHH", 0, len(chars), len(table))
    head += b"".join(struct.pack("<H", e) for e in ends) + bytes(chars)
    X = len(head) + rng.randint(0, 5)
    sec = bytearray(head) + bytes(X - len(head)) + cont
    sec[0:4] = struct.pack("<I", X)
    return bytes(sec)


# ------------------------------------------------------------------ reader

class Book:
    """Reads a whole book into memory and answers lookups."""

    def __init__(self, data):
        self.data = data
        self._headwords = self._shown = None
        info_off, idx_off, txt_off, _ = struct.unpack_from("<IIII", data, 0)
        self._read_info(info_off)
        self._read_index(idx_off)
        self._read_text(txt_off)

    def _read_info(self, off):
        d = self.data
        self.title = d[off + 4:off + 24].split(b"\0", 1)[0]
        self.labels = {}
        self.double_rule = 0
        for n in range(66):
            raw = bytearray(d[off + 192 + 20 * n:off + 212 + 20 * n])
            if n < 8:
                self.labels[n] = ("raw", bytes(raw).split(b"\0", 1)[0])
                continue
            raw[19] = 0
            s = bytes(raw).split(b"\0", 1)[0]
            mark = False
            while s and (s[-1] > 0x7F or s[-1] <= 0x20):
                if s[-1] in (0xB3, 0xBA):
                    self.double_rule = 1
                if s[-1] == 0x0F:
                    mark = True
                s = s[:-1]
            s = bytes(HIGH[b - 0x80] if b > 0x7F else b for b in s)
            if mark:
                s = b"\x0f"
            self.labels[n] = ("ansi", s)

    def label_text(self, n):
        if n not in self.labels:
            return ""
        # Labels 0 to 7 are drawn as stored, the others were converted
        # when the book was opened: neither goes through strdupcnv.
        return ansi_to_unicode(self.labels[n][1])

    def _read_index(self, S):
        d = self.data
        magic = struct.unpack_from("<H", d, S)[0]
        self.swapped = False
        if magic not in (0x0FFA, 0x0FFB):
            magic = ((magic & 0xFF) << 8) | (magic >> 8)
            self.swapped = True
        assert magic in (0x0FFA, 0x0FFB)
        self.version = 1 if magic == 0x0FFA else 2
        f = ">" if self.swapped else "<"
        fp, N, P, M, A, B = struct.unpack_from(f + "6H", d, S + 2)
        self.N, self.P, self.M = N, P, M
        pool = d[S + 14:S + 14 + A]
        toks = pool.split(b"\0")[:256]
        assert len(toks) == 256
        pos = S + 14 + A
        G = struct.unpack_from(f + "H", d, pos)[0]
        dev = list(struct.unpack_from(f + "%dh" % N, d, pos + 2))
        offs = d[pos + 2 + 2 * N:pos + 2 + 3 * N]
        pk = d[pos + 2 + 3 * N:pos + 2 + 3 * N + B].split(b"\n")[:N]
        if self.version == 2:
            self.coll = Collation2.parse(d, pos + 2 + 3 * N + B)
        self.keys = []
        for k in range(N):
            nk = dev[0] if k == 0 else (dev[k] - dev[k - 1] + G) & 0xFFFF
            page = d[S + (fp + k) * P:S + (fp + k + 1) * P]
            cursor = (nk + 1) // 2
            tstr, tpos = toks[page[cursor]], offs[k]
            cur = pk[k]
            for i in range(nk):
                nib = page[i // 2] >> 4 if i % 2 == 0 else page[i // 2] & 15
                key = bytearray(cur[:nib])
                while True:
                    if tpos >= len(tstr):
                        cursor += 1
                        tstr, tpos = toks[page[cursor]], 0
                        continue
                    ch = tstr[tpos]
                    if ch == 0x0A:
                        break
                    key.append(ch)
                    tpos += 1
                tpos += 1
                cur = bytes(key)
                self.keys.append(cur)
        self.T = G * (N - 1) + dev[N - 1]
        assert self.T == len(self.keys)

    def encode(self, w):
        return v2_encode(self.coll, w) if self.version == 2 else v1_encode(w)

    def decode(self, k):
        return v2_decode(self.coll, k) if self.version == 2 else v1_decode(k)

    def _read_text(self, off):
        d = self.data
        X, Z, n = struct.unpack_from("<IHH", d, off)
        ends = [0] + list(struct.unpack_from("<%dH" % n, d, off + 8))
        chars = d[off + 8 + 2 * n:off + 8 + 2 * n + Z]
        self.tokens = [chars[ends[i]:ends[i + 1]] for i in range(n)]
        c = off + X
        magic, doff, coff, boff, count, nblocks, bsize, sep = struct.unpack_from(">IIIIIIIi", d, c)
        assert magic == 0x76232828
        L = struct.unpack_from(">I", d, c + coff)[0]
        counts = struct.unpack_from(">%dI" % L, d, c + coff + 4)
        first, limit, base = [0], [0], [0]
        cnt = [0] + list(counts)
        for i in range(1, L + 1):
            first.append(2 * (first[i - 1] + cnt[i - 1]))
            limit.append(first[i] + cnt[i])
            base.append(base[i - 1] + cnt[i - 1])
        syms = []
        for b in range(nblocks):
            blk = d[c + doff + b * bsize:c + doff + (b + 1) * bsize]
            bits = "".join(format(x, "08b") for x in blk)
            i = 0
            while i < len(bits):
                code, ln = 0, 0
                got = None
                while True:
                    ln += 1
                    code = 2 * code + (bits[i] == "1")
                    i += 1
                    if first[ln] <= code < limit[ln]:
                        got = base[ln] + code - first[ln]
                        break
                    if i >= len(bits) or ln >= L:
                        break
                if got is None:
                    break
                syms.append(got)
        self.entries = []
        if sep >= 0:
            cur = None
            for s in syms:
                if s == sep:
                    cur = []
                    self.entries.append(cur)
                else:
                    cur.append(self.tokens[s])
        else:
            self.entries = [[self.tokens[s]] for s in syms]
        self.entries = self.entries[:count]

    # ---- lookups, all on book bytes
    def headword(self, n):
        if self._headwords is None:
            self._headwords = [self.decode(k) for k in self.keys]
        return self._headwords[n]

    def shown(self, n):
        if self._shown is None:
            self._shown = [show(self.headword(i)) for i in range(self.T)]
        return self._shown[n]

    def find_exact(self, w):
        if len(w) >= self.M:
            return -1
        k = self.encode(w)
        lo = _bisect(self.keys, k)
        return lo if lo < len(self.keys) and self.keys[lo] == k else -1

    def _seek(self, x):
        i = _bisect(self.keys, x)
        if i < len(self.keys) and self.keys[i].startswith(x):
            return i
        return -1

    def primary_match(self, w):
        if len(w) >= self.M:
            return -1
        x = self.encode(w).split(b"\x01", 1)[0]
        i = self._seek(x)
        if i < 0:
            return -1
        k = self.keys[i]
        if not (len(k) == len(x) or k[len(x)] == 1):
            return -1
        # Of the first 32 headwords sharing the primary part: the word but
        # for ASCII case, else one with the word's spaces and punctuation,
        # else the first.
        def marks(b):
            return bytes(c for c in b if c < 0x80 and not chr(c).isalnum())
        best, best_rank = i, 3
        n = i
        while n < min(i + 32, self.T) and self.keys[n].split(b"\x01", 1)[0] == x:
            h = self.headword(n)
            if len(h) == len(w) and h.lower() == w.lower():
                rank = 0
            elif marks(h) == marks(w):
                rank = 1
            else:
                rank = 2
            if rank < best_rank:
                best, best_rank = n, rank
                if rank == 0:
                    break
            n += 1
        return best

    def find_prefix(self, w):
        """(first entry, primary part) or (-1, None)."""
        if len(w) >= self.M:
            return -1, None
        x = self.encode(w).split(b"\x01", 1)[0]
        return self._seek(x), x

    def prefix_list(self, w, count):
        i, x = self.find_prefix(w)
        out = []
        while 0 <= i < self.T and len(out) < count and self.keys[i].startswith(x):
            out.append(i)
            i += 1
        return out

    def find(self, w):
        n = self.find_exact(w)
        if n >= 0:
            return "exact", n
        n = self.primary_match(w)
        if n >= 0:
            return "primary", n
        L = len(w)
        while L > 0:
            n, _ = self.find_prefix(w[:L])
            if n >= 0:
                return "prefix", n
            L -= 1
        return "none", -1

    def search(self, pattern):
        toks = cut_pattern(pattern)
        if toks[0] not in (b"?", b"*"):
            cands = self.prefix_list(toks[0], 1 << 30)
        else:
            cands = range(self.T)
        hits = []
        limited = False
        for i in cands:
            if match_tokens(self.headword(i), toks, 0):
                hits.append(i)
                if len(hits) - 1 > 5000:
                    limited = True
                    break
        return hits, limited

    def entry_lines(self, n):
        return build_lines(self.entries[n])


def _bisect(keys, x):
    lo, hi = 0, len(keys)
    while lo < hi:
        mid = (lo + hi) // 2
        if keys[mid] < x:
            lo = mid + 1
        else:
            hi = mid
    return lo


def cut_pattern(p):
    toks = []
    i = 0
    while i < len(p):
        j = i
        while j < len(p) and p[j] not in b"*?":
            j += 1
        if j > i:
            toks.append(p[i:j])
        i = j
        if i < len(p) and p[i:i + 1] == b"?":
            toks.append(b"?")
            i += 1
        if i < len(p) and p[i:i + 1] == b"*":
            toks.append(b"*")
            i += 1
    return toks


def _gap_fits(g, wild):
    q = sum(1 for t in wild if t == b"?")
    s = b"*" in wild
    return g - q >= 0 and (g - q == 0 or s)


def match_tokens(text, toks, t):
    lit = t
    while lit < len(toks) and toks[lit] in (b"?", b"*"):
        lit += 1
    if lit == len(toks):
        return _gap_fits(len(text), toks[t:])
    L = toks[lit]
    g = text.find(L)
    while g >= 0:
        if _gap_fits(g, toks[t:lit]) and match_tokens(text[g + len(L):], toks, lit + 1):
            return True
        g = text.find(L, g + 1)
    return False


def build_lines(records):
    """Entry records -> [(style, converted line bytes)]."""
    data = b"".join(records)  # a split escape pair acts as if unbroken
    lines = []
    buf = bytearray()
    style = 0
    i = 0
    while i < len(data):
        if data[i] == 0x1B:
            code = data[i + 1] if i + 1 < len(data) else None
            if buf or lines:
                lines.append((style, strdupcnv(bytes(buf))))
                buf = bytearray()
            if code is None:
                break
            style = (code - 256 if code > 127 else code) - 0x39
            i += 2
        else:
            buf.append(data[i])
            i += 1
    lines.append((style, strdupcnv(bytes(buf))))
    return lines


def style_runs(lines):
    """[(style, text)] -> per line a list of (start, length, colour)."""
    out = []
    S = 0
    for _, t in lines:
        runs = []
        if len(t) == 0:
            out.append([(0, 0, 0)])
            continue
        R = 0
        i = 0
        while i < len(t):
            b = t[i]
            if b == 0x02:
                nxt = t[i + 1] if i + 1 < len(t) else 0
                bit = {0x31: 1, 0x32: 2, 0x34: 4}.get(nxt)
                col = S & ~bit if bit else 0
                S = S | bit if bit else 0
                ln = 2
            elif b == 0x7B:
                col, S, ln = S & ~4, S | 4, 1
            elif b == 0x7D:
                col, S, ln = S | 4, 0, 1
            elif b == 0x82:
                col, S, ln = S & ~2, 2, 1
            elif b == 0x83:
                col, S, ln = S & 7, 0, 1
            else:
                i += 1
                continue
            if i > 0:
                runs.append((R, i - R, col))
            R = i + ln
            i += ln
            if b == 0x02 and i > len(t):
                break
        if R < len(t):
            runs.append((R, len(t) - R, 0))
            S = 0
        out.append(runs)
    return out
