#!/usr/bin/env python3
"""Times pipelined DEFINEs on two DICT servers in interleaved rounds.

usage: serve_pipelined.py REQUESTS PORT_A PORT_B [ROUNDS]

Each round sends the whole REQUESTS file (commands ending in QUIT) to each
server once, on a fresh connection, in turns (A first in odd rounds, B
first in even ones), and times it from connect to the server's close.
Interleaving keeps a change in the machine's load from falling on one
server only. A first exchange on each, before the rounds, is timed apart:
for vlx serve it is the one that finds none of the words among the entry
texts it keeps. Prints that, the median time of each, the median of the
rounds' ratios B/A and the lowest of them, as 'name: value' lines.
"""
import socket
import statistics
import sys
import time

requests = open(sys.argv[1], "rb").read()
ports = {"vlx": int(sys.argv[2]), "dictd": int(sys.argv[3])}
rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 15


def exchange(port):
    start = time.perf_counter()
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(requests)
        got = 0
        while True:
            chunk = s.recv(1 << 16)
            if not chunk:
                break
            got += len(chunk)
    return (time.perf_counter() - start) * 1000, got


first = {name: exchange(ports[name])[0] for name in ports}
times = {name: [] for name in ports}
ratios = []
for r in range(rounds):
    order = ["vlx", "dictd"] if r % 2 == 0 else ["dictd", "vlx"]
    t = {}
    for name in order:
        t[name], got = exchange(ports[name])
        if got == 0:
            sys.exit("serve_pipelined: %s answered nothing" % name)
        times[name].append(t[name])
    ratios.append(t["dictd"] / t["vlx"])
for name in ports:
    print("%s_pipelined_first_ms: %.2f" % (name, first[name]))
    print("%s_pipelined_ms: %.2f" % (name, statistics.median(times[name])))
print("pipelined_rounds: %d" % rounds)
print("pipelined_ratio_median: %.1f" % statistics.median(ratios))
print("pipelined_ratio_lowest: %.1f" % min(ratios))
