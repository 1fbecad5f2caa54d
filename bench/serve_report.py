#!/usr/bin/env python3
"""Prints bench/serve.sh's figures and each goal with its ratio."""
import sys

f = {}
for line in open(sys.argv[1]):
    if ": " in line:
        k, v = line.rstrip("\n").split(": ", 1)
        f[k] = v
        print(line.rstrip("\n"))


def num(k):
    v = f.get(k, "0").split("/")[0]
    try:
        return float(v)
    except ValueError:
        return 0.0


def goal(text, ok):
    print("%-4s %s" % ("ok" if ok else "MISS", text))


print()
goal("MATCH sets as dictd's: %s (per strategy above)" % f.get("match_same_all"),
     f.get("match_same_all", "0/1").split("/")[0] == f.get("match_same_all", "0/1").split("/")[1])
goal("DEFINE as vlx entry prints it: %s; dict client answered: %s"
     % (f.get("define_as_vlx_entry"), f.get("define_dict_client_ok")),
     f.get("define_as_vlx_entry") == "50/50" and f.get("define_dict_client_ok") == "50/50")
goal("1,000 pipelined DEFINEs, %d interleaved rounds: %.1f ms against dictd's %.1f ms: "
     "%.1fx median, %.1fx in the worst round (goal 10x); first run %.1f ms against %.1f ms (%.1fx)"
     % (num("pipelined_rounds"), num("vlx_pipelined_ms"), num("dictd_pipelined_ms"),
        num("pipelined_ratio_median"), num("pipelined_ratio_lowest"),
        num("vlx_pipelined_first_ms"), num("dictd_pipelined_first_ms"),
        num("dictd_pipelined_first_ms") / max(num("vlx_pipelined_first_ms"), 1e-9)),
     num("pipelined_ratio_lowest") >= 10)
r = num("vlx_concurrent_rps") / max(num("dictd_concurrent_rps"), 1e-9)
goal("500 x 200 mixed: %d answered, %d failed, %d lost; %.0f rps against dictd's %.0f: %.1fx "
     "(goal 5x); p99 %.2f ms against %.2f ms"
     % (num("vlx_concurrent_answered"), num("vlx_concurrent_failed"), num("vlx_concurrent_lost"),
        num("vlx_concurrent_rps"), num("dictd_concurrent_rps"), r, num("vlx_concurrent_p99_ms"),
        num("dictd_concurrent_p99_ms")),
     r >= 5 and num("vlx_concurrent_answered") == 100000)
goal("1,000 idle connections: %.1f MB resident after the tests above (%.1f MB heap, "
     "%.1f MB pages of files), %.1f MB on a fresh server (goal 50 MB; dictd %.1f MB)"
     % (num("vlx_rss_idle_1000_kb") / 1024, num("vlx_rss_idle_1000_anon_kb") / 1024,
        num("vlx_rss_idle_1000_file_kb") / 1024, num("vlx_rss_fresh_idle_1000_kb") / 1024,
        num("dictd_rss_kb") / 1024),
     num("vlx_rss_idle_1000_kb") <= 50 * 1024 and num("idle_opened") >= 1000)
base = num("good_alone_p99_ms")
for a in ["flood", "longlines", "junk", "slowloris", "noread", "halfclose"]:
    p = num("good_under_%s_p99_ms" % a)
    ok = (p <= 2 * max(base, 0.05) and num("good_under_%s_failed" % a) == 0
          and num("good_under_%s_lost" % a) == 0 and f.get("alive_after_" + a) == "yes")
    goal("bad input %-9s: good clients' p99 %.2f ms against %.2f ms alone (%.1fx, goal 2x; "
         "medians of %s rounds), %d failed, %d lost, %.1f MB after"
         % (a, p, base, p / max(base, 1e-9), f.get("attack_rounds", "1"),
            num("good_under_%s_failed" % a), num("good_under_%s_lost" % a),
            num("rss_after_%s_kb" % a) / 1024), ok)
goal("through HAProxy, 500 x 200: %d answered, %d failed, %d lost, %.0f rps, p99 %.2f ms"
     % (num("haproxy_concurrent_answered"), num("haproxy_concurrent_failed"),
        num("haproxy_concurrent_lost"), num("haproxy_concurrent_rps"),
        num("haproxy_concurrent_p99_ms")),
     num("haproxy_concurrent_answered") == 100000)
goal("one of three killed mid-run: %d sent, %d answered, %d failed, %d lost (at most the "
     "requests in flight on it, 1 per connection)"
     % (num("failover_sent"), num("failover_answered"), num("failover_failed"),
        num("failover_lost")),
     num("failover_failed") == 0 and num("failover_lost") <= 100)
