#!/usr/bin/env python3
"""Runs every benchmark program of the bench preset with its peers and writes bench/report.md and
the plots bench/*.png from the programs' JSON output.

    python3 scripts/bench.py [--build build/bench] [--out bench] [--report-only]

BENCH_MAX (e.g. 1e5) caps the sizes, BENCH_MIN_TIME (seconds, default 0.2) sets each run's length.
--report-only writes the report again from the JSON of the last run.
"""

import argparse
import datetime
import json
import os
import platform
import subprocess
import sys
import time
from pathlib import Path

PEERS = {"PlainMapAdd", "SqliteInsert", "BoostGraphDfs", "SqliteRecursiveCte", "SqliteCteReached", "SqliteCteEdges"}
PROGRAMS = ["lookup", "add", "expression", "persistence", "traversal", "named_queries", "cold_store", "memory"]
ROOT = Path(__file__).resolve().parent.parent

# A cost is taken as growing linearly when its cost per item at the largest size is at most this
# many times the cost per item at the smallest: over two or three decades an n log n cost, or a
# cache falling out of reach, already shows as more.
LINEAR_SLACK = 1.5


# --- running -----------------------------------------------------------------------------------


def run_programs(build, results):
    results.mkdir(parents=True, exist_ok=True)
    min_time = os.environ.get("BENCH_MIN_TIME", "0.2")
    runs = {}
    for name in PROGRAMS:
        program = build / "bench" / f"bench_{name}"
        out = results / f"{name}.json"
        print(f"== {program}", flush=True)
        start = time.monotonic()
        child = subprocess.Popen(
            [str(program), f"--benchmark_min_time={min_time}", "--benchmark_format=console",
             f"--benchmark_out={out}", "--benchmark_out_format=json"])
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"bench_{name} failed with {code}")
        # ru_maxrss is in KiB on Linux.
        runs[name] = {"seconds": seconds, "max_rss_mb": usage.ru_maxrss / 1024}
    (results / "runs.json").write_text(json.dumps(runs, indent=1))


# --- reading -----------------------------------------------------------------------------------

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Results:
    def __init__(self, results):
        self.context = {}
        self.by_name = {}
        self.errors = []
        for name in PROGRAMS:
            path = results / f"{name}.json"
            if not path.exists():
                continue
            data = json.loads(path.read_text())
            self.context = self.context or data["context"]
            for b in data["benchmarks"]:
                if b.get("run_type") != "iteration":
                    continue
                b["ns"] = b["real_time"] * UNIT_NS[b["time_unit"]]
                # A fixed iteration count shows in the name: StoreGraphAdd/1000/iterations:1.
                self.by_name[b["name"].split("/iterations:")[0]] = b
                if b.get("error_occurred"):
                    self.errors.append(f"{b['name']}: {b.get('error_message', '')}")
        runs = results / "runs.json"
        self.runs = json.loads(runs.read_text()) if runs.exists() else {}

    def get(self, name):
        return self.by_name.get(name)

    def ns(self, name):
        b = self.by_name.get(name)
        return b["ns"] if b and not b.get("error_occurred") else None

    def sizes(self, family):
        """The sizes run of a family named family/<n>, ascending."""
        found = []
        for name in self.by_name:
            head, _, tail = name.rpartition("/")
            if head == family and tail.isdigit():
                found.append(int(tail))
        return sorted(found)


# --- formatting --------------------------------------------------------------------------------


def fmt_ns(ns):
    if ns is None:
        return "-"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def fmt_x(x):
    return "-" if x is None else f"{x:.3g}x"


def fmt_n(n):
    return f"{n:,}"


def fmt_rate(per_second):
    if per_second is None:
        return "-"
    for unit, scale in (("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if per_second >= scale:
            return f"{per_second / scale:.3g}{unit}/s"
    return f"{per_second:.3g}/s"


def ratio(a, b):
    return a / b if a is not None and b not in (None, 0) else None


class Target:
    """One target: a ratio per size against a bound, the worst of them deciding."""

    def __init__(self, area, text, bound, at_most=True):
        self.area, self.text, self.bound, self.at_most = area, text, bound, at_most
        self.values = []  # (size label, value)

    def add(self, size, value):
        if value is not None:
            self.values.append((size, value))

    def verdict(self):
        if not self.values:
            return "not run", "-"
        pick = max if self.at_most else min
        size, worst = pick(self.values, key=lambda v: v[1])
        met = worst <= self.bound if self.at_most else worst >= self.bound
        if met:
            margin = (self.bound / worst if self.at_most else worst / self.bound)
            how = f"worst {fmt_x(worst)} at {size}; {margin:.3g}x inside the bound"
        else:
            over = (worst / self.bound if self.at_most else self.bound / worst)
            how = f"worst {fmt_x(worst)} at {size}; {over:.3g}x short of the bound"
        return ("met" if met else "missed"), how

    def figures(self):
        return ", ".join(f"{fmt_x(v)} ({s})" for s, v in self.values) or "-"


def growth(per_item):
    """Cost per item at the largest size over that at the smallest."""
    values = [v for v in per_item if v is not None]
    return values[-1] / values[0] if len(values) >= 2 else None


# --- the report --------------------------------------------------------------------------------


class Report:
    def __init__(self, r, out):
        self.r, self.out = r, out
        self.targets = []
        self.sections = []
        self.plots = []

    def target(self, area, text, bound, at_most=True):
        t = Target(area, text, bound, at_most)
        self.targets.append(t)
        return t

    def section(self, title, lines):
        self.sections.append((title, lines))

    def linear(self, area, text, sizes, per_item, peer_per_item):
        """Growth of the cost per item, with the peer's growth over the same sizes beside it: on a
        machine whose caches run out the peer's cost per item grows too."""
        t = self.target(area, text, LINEAR_SLACK)
        g, p = growth(per_item), growth(peer_per_item)
        if g is not None:
            peer = f", peer {fmt_x(p)}" if p is not None else ""
            t.add(f"{fmt_n(sizes[0])}->{fmt_n(sizes[-1])}{peer}", g)

    # --- lookups ---
    def lookups(self):
        r = self.r
        hit = self.target("Lookups", "index hit (findById) vs bare std::unordered_map lookup", 1.5)
        item = self.target("Lookups", "Graph::getById<vesk::Item> hit vs bare std::unordered_map lookup", 1.5)
        miss = self.target("Lookups", "store miss vs SQLite point select by primary key", 2)
        rows = ["| items | index hit | getById<Item> | unordered_map | ratio | ratio getById | store miss | "
                "SQLite select | ratio |", "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        for n in r.sizes("IndexHit"):
            a, b = r.ns(f"IndexHit/{n}"), r.ns(f"UnorderedMapHit/{n}")
            g = r.ns(f"GetItemById/{n}")
            c, d = r.ns(f"StoreMiss/{n}"), r.ns(f"SqlitePointSelect/{n}")
            hit.add(fmt_n(n), ratio(a, b))
            item.add(fmt_n(n), ratio(g, b))
            miss.add(fmt_n(n), ratio(c, d))
            rows.append(f"| {fmt_n(n)} | {fmt_ns(a)} | {fmt_ns(g)} | {fmt_ns(b)} | {fmt_x(ratio(a, b))} | "
                        f"{fmt_x(ratio(g, b))} | {fmt_ns(c)} | {fmt_ns(d)} | {fmt_x(ratio(c, d))} |")
        self.section("Lookups (time per lookup)", rows)

    # --- additions ---
    def additions(self):
        r = self.r
        sizes = r.sizes("GraphAdd")
        mem = self.target("Additions", "in memory vs plain structs in std::unordered_map", 10)
        store = self.target("Additions", "with the store vs direct SQLite inserts in one transaction", 2)
        rows = ["| items | graph | items/s | plain map | ratio | graph bytes/item | plain bytes/item | "
                "with store | SQLite | ratio |", "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        per_mem, per_store, per_plain, per_sqlite = [], [], [], []
        for n in sizes:
            g, p = r.get(f"GraphAdd/{n}"), r.get(f"PlainMapAdd/{n}")
            s, q = r.ns(f"StoreGraphAdd/{n}"), r.ns(f"SqliteInsert/{n}")
            gn, pn = r.ns(f"GraphAdd/{n}"), r.ns(f"PlainMapAdd/{n}")
            mem.add(fmt_n(n), ratio(gn, pn))
            store.add(fmt_n(n), ratio(s, q))
            per_mem.append(gn / n if gn else None)
            per_store.append(s / n if s else None)
            per_plain.append(pn / n if pn else None)
            per_sqlite.append(q / n if q else None)
            rows.append(
                f"| {fmt_n(n)} | {fmt_ns(gn)} | {fmt_rate(g and g.get('items_per_second'))} | {fmt_ns(pn)} | "
                f"{fmt_x(ratio(gn, pn))} | {g and g.get('bytes_per_item', 0):.0f} | "
                f"{p and p.get('bytes_per_item', 0):.0f} | {fmt_ns(s)} | {fmt_ns(q)} | {fmt_x(ratio(s, q))} |")
        if sizes:
            self.linear("Additions", "in memory: cost per item growing linearly", sizes, per_mem, per_plain)
            self.linear("Additions", "with the store: cost per item growing linearly", sizes, per_store,
                        per_sqlite)
        rows.append("")
        rows.append("Bytes per item: heap in use after the build less before it (mallinfo2), over the "
                    "items added; the graph's heap only grows while it is built, so this is its peak.")
        self.section("Additions (n items: n/11 files with 10 elements each, CONTAINS drawn)", rows)
        self.plot("add", "Additions", sizes,
                  [("graph, in memory", "GraphAdd"), ("plain hash map", "PlainMapAdd"),
                   ("graph with the store", "StoreGraphAdd"), ("SQLite inserts", "SqliteInsert")],
                  "per item")

    # --- persistence ---
    def persistence(self):
        r = self.r
        rows = ["| benchmark | items | file MB | time | MB/s | peer MB/s | x peer |",
                "|---|---:|---:|---:|---:|---:|---:|"]
        for family, peer in (("SaveXml", "pugixml DOM save"), ("LoadXml", "pugixml DOM parse"),
                             ("SaveJson", "nlohmann dump"), ("LoadJson", "nlohmann parse")):
            t = self.target("Persistence", f"{family} vs {peer}", 2)
            sizes = r.sizes(family)
            per, peer_per = [], []
            for n in sizes:
                b = r.get(f"{family}/{n}")
                x = b.get("x_raw") if b else None
                t.add(fmt_n(n), x)
                per.append(b["ns"] / n if b else None)
                peer_per.append(b["ns"] / x / n if b and x else None)
                if b:
                    rows.append(f"| {family} | {fmt_n(n)} | {b.get('file_MB', 0):.1f} | {fmt_ns(b['ns'])} | "
                                f"{b.get('bytes_per_second', 0) / 1e6:.0f} | {b.get('peer_MB/s', 0):.0f} | "
                                f"{fmt_x(x)} |")
            if sizes:
                self.linear("Persistence", f"{family}: cost per item growing linearly", sizes, per, peer_per)
        rows.append("")
        rows.append("x peer: the graph's time over the raw library's on the same document (best of three "
                    "peer runs after the timed loop).")
        rows.append("")
        rows.append("| load | items | file MB | graph MB | load peak MB | x (graph + file) |")
        rows.append("|---|---:|---:|---:|---:|---:|")
        for family in ("LoadPeakXml", "LoadPeakJson"):
            t = self.target("Persistence", f"{family}: a load's peak memory vs the graph's own size plus the "
                            "file's size", 1)
            for n in r.sizes(family):
                b = r.get(f"{family}/{n}")
                if not b:
                    continue
                t.add(fmt_n(n), b.get("x_bound"))
                rows.append(f"| {family} | {fmt_n(n)} | {b.get('file_MB', 0):.1f} | {b.get('graph_MB', 0):.1f} | "
                            f"{b.get('peak_MB', 0):.1f} | {fmt_x(b.get('x_bound'))} |")
        rows.append("")
        rows.append("Load peak: the resident memory a load adds at its highest, each load in a process of its "
                    "own (the least of a few runs); the graph's own size is the peak that building the same "
                    "graph in memory adds, in a process of its own.")
        self.section("Save and load (10 items and 10 relationships per file)", rows)
        series = []
        for family in ("SaveXml", "LoadXml", "SaveJson", "LoadJson"):
            series.append((family, family))
            series.append((f"{family} peer", (family, "peer")))
        self.plot("persistence", "Save and load", r.sizes("SaveXml"), series, "per item")

    # --- expressions ---
    def expressions(self):
        r = self.r
        ty = self.target("Expressions", "type expression start set: times faster than the plain loop", 5,
                         at_most=False)
        co = self.target("Expressions", "constraint expression vs the plain loop", 2)
        rows = ["| items | type expression | constraint expression | plain loop | type: x faster | "
                "constraint: x loop | class query alone | reflective read alone |",
                "|---:|---:|---:|---:|---:|---:|---:|---:|"]
        for n in r.sizes("PlainLoop"):
            t, c, p = r.ns(f"TypeExpression/{n}"), r.ns(f"ConstraintExpression/{n}"), r.ns(f"PlainLoop/{n}")
            ty.add(fmt_n(n), ratio(p, t))
            co.add(fmt_n(n), ratio(c, p))
            rows.append(f"| {fmt_n(n)} | {fmt_ns(t)} | {fmt_ns(c)} | {fmt_ns(p)} | {fmt_x(ratio(p, t))} | "
                        f"{fmt_x(ratio(c, p))} | {fmt_ns(r.ns(f'ClassQueryOnly/{n}'))} | "
                        f"{fmt_ns(r.ns(f'ReflectiveReadOnly/{n}'))} |")
        self.section("Expressions (matchGraph; one artifact in ten has the type)", rows)

    # --- traversal ---
    def traversal(self):
        r = self.r
        sizes = r.sizes("Traversal")
        boost = self.target("Traversal", "walk vs Boost.Graph depth-first search, from 10^5", 15)
        edges = self.target("Traversal", "walk: times faster than a recursive CTE giving every followed edge", 3,
                            at_most=False)
        reached = self.target("Traversal", "walk: times faster than a recursive CTE giving the reached nodes", 1,
                              at_most=False)
        free = self.target("Traversal", "freeing the result, share of the walk", 0.1)
        rows = ["| relationships | walk | relationships/s | free | x walk | connections, first read | "
                "Boost DFS | x Boost | CTE reached nodes | x faster | CTE every edge | x faster |",
                "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"]
        per, boost_per = [], []
        for n in sizes:
            w = r.get(f"Traversal/{n}")
            wn, fn, bn = r.ns(f"Traversal/{n}"), r.ns(f"ResultFree/{n}"), r.ns(f"BoostGraphDfs/{n}")
            rn, en = r.ns(f"SqliteCteReached/{n}"), r.ns(f"SqliteCteEdges/{n}")
            if n >= 100000:
                boost.add(fmt_n(n), ratio(wn, bn))
            edges.add(fmt_n(n), ratio(en, wn))
            reached.add(fmt_n(n), ratio(rn, wn))
            free.add(fmt_n(n), ratio(fn, wn))
            rate = w.get("items_per_second") if w else None
            followed = rate * wn / 1e9 if rate and wn else None
            per.append(wn / followed if followed else None)
            boost_per.append(bn / followed if bn and followed else None)
            rows.append(f"| {fmt_n(round(followed)) if followed else fmt_n(n)} | {fmt_ns(wn)} | {fmt_rate(rate)} | "
                        f"{fmt_ns(fn)} | {fmt_x(ratio(fn, wn))} | {fmt_ns(r.ns(f'ResultConnections/{n}'))} | "
                        f"{fmt_ns(bn)} | {fmt_x(ratio(wn, bn))} | "
                        f"{fmt_ns(rn)} | {fmt_x(ratio(rn, wn))} | {fmt_ns(en)} | {fmt_x(ratio(en, wn))} |")
        if sizes:
            # The walk's cost per followed relationship may grow as much as Boost's own does.
            g, p = growth(per), growth(boost_per)
            grows = self.target("Traversal", "walk: growth of the cost per followed relationship, bound "
                                "Boost's own", p if p is not None else LINEAR_SLACK)
            if g is not None:
                grows.add(f"{fmt_n(sizes[0])}->{fmt_n(sizes[-1])}, Boost {fmt_x(p)}", g)
        rows.append("")
        rows.append("The shared topology (CONTAINS trees of 49 elements under files in a REQUIRES tree, DERIVES "
                    "across, 1.25 relationships per item), one outgoing step accepting every relationship, "
                    "unlimited depth, every item reached from the first file. The walk's time leaves out freeing "
                    "its result, which is timed apart, and making its connections, which a result does when they "
                    "are first asked for (timed apart as their first read). The peers run over the same edges: Boost.Graph's "
                    "depth_first_visit on an adjacency list, and an in-memory SQLite edge table indexed by source "
                    "with a recursive CTE that gives the reached nodes or every followed edge as a row.")
        self.section("Traversal (one outgoing step accepting everything, unlimited depth)", rows)
        hit = self.target("Traversal", "live-query cache hit vs bare std::map lookup by uuid", 3)
        rows = ["| configurations | kind | cache hit | std::map | ratio |", "|---:|---|---:|---:|---:|"]
        for name in sorted(r.by_name, key=lambda s: (len(s), s)):
            if not name.startswith("LiveQueryCacheHit/"):
                continue
            tail = name.split("/", 1)[1]
            a, b = r.ns(name), r.ns(f"OrderedMapHit/{tail}")
            n = tail.split("/")[0].split(":")[1]
            kind = "named" if tail.endswith("named:1") else "expression"
            hit.add(f"{fmt_n(int(n))} {kind}", ratio(a, b))
            rows.append(f"| {fmt_n(int(n))} | {kind} | {fmt_ns(a)} | {fmt_ns(b)} | {fmt_x(ratio(a, b))} |")
        self.section("Live-query cache", rows)
        self.plot("traversal", "Traversal", sizes,
                  [("walk", "Traversal"), ("freeing the result", "ResultFree"), ("Boost.Graph DFS", "BoostGraphDfs"),
                   ("SQLite CTE, reached nodes", "SqliteCteReached"),
                   ("SQLite CTE, every edge", "SqliteCteEdges")], "per item")

    # --- named queries ---
    def named(self):
        r = self.r
        names = sorted({n.split("/")[1] for n in r.by_name if n.startswith("Cold/")})
        units = sorted({int(n.rsplit("/", 1)[1]) for n in r.by_name if n.startswith("Cold/")})
        head = "| query | " + " | ".join(
            f"{mode} {fmt_n(u)}" for mode in ("cold", "lists kept", "cached") for u in units) + \
            " | cold growth | cached growth |"
        rows = [head, "|---|" + "---:|" * (3 * len(units) + 2)]
        for q in names:
            cells = []
            for mode in ("Cold", "ListsKept", "Cached"):
                for u in units:
                    b = r.get(f"{mode}/{q}/{u}")
                    cells.append(fmt_rate(b.get("items_per_second")) if b else "-")

            def grow(mode):
                first, last = r.ns(f"{mode}/{q}/{units[0]}"), r.ns(f"{mode}/{q}/{units[-1]}")
                return fmt_x(ratio(last, first)) if len(units) > 1 else "-"

            rows.append(f"| {q} | " + " | ".join(cells) + f" | {grow('Cold')} | {grow('Cached')} |")
        unit = self.target("Named queries", "every unit question cold at the largest project, per second", 200,
                           at_most=False)
        for q in names:
            b = r.get(f"Cold/{q}/{units[-1]}") if units else None
            if b and not q.startswith("SELECT_All"):
                unit.add(f"{q} {fmt_n(units[-1])} units", b.get("items_per_second"))
        artifacts = [r.get(f"Cold/{names[0]}/{u}") for u in units] if names else []
        rows.append("")
        rows.append("Queries per second. Growth: time per query at the largest project over the smallest "
                    f"({' -> '.join(fmt_n(u) for u in units)} units; "
                    f"{' -> '.join(fmt_n(int(a.get('artifacts', 0))) for a in artifacts if a)} artifacts). "
                    "Unit questions are judged cold at the largest project.")
        self.section("Named queries (cold, with the two whole-graph lists kept, cached)", rows)

    # --- a graph opened cold over its store ---
    def cold(self):
        r = self.r
        sizes = r.sizes("ColdWalk")
        first = self.target("Cold store", "first lookup after the open, over 5 ms", 1)
        walk = self.target("Cold store", "full walk from the open vs the same walk in memory, from 10^5", 2)
        cte = self.target("Cold store", "full walk from the open: times faster than a recursive CTE reading "
                          "every row, from 10^5", 1, at_most=False)
        point = self.target("Cold store", "an element loaded by id vs SQLite reading its row", 3)
        bulk = self.target("Cold store", "every element loaded vs SQLite reading every row", 3)
        build = self.target("Cold store", "building the store vs SQLite inserting the same rows", 1.3)
        rows = ["| relationships | first lookup | cold walk | walk in memory | x memory | CTE | x faster "
                "than CTE | one file's elements | count | element by id | SQLite row | all elements | "
                "SQLite all rows | build | SQLite inserts | log MB | close |",
                "|---:|" + "---:|" * 16]
        for n in sizes:
            ns = {k: r.ns(f"{k}/{n}") for k in (
                "ColdFirstLookup", "ColdWalk", "MemoryWalk", "SqliteRecursiveCte", "ColdElementsOfFile",
                "ColdCount", "ColdLoadElement", "SqliteReadRow", "ColdLoadAll", "SqliteReadAll", "StoreBuild",
                "SqliteInsertRows", "StoreClose")}
            b = r.get(f"StoreBuild/{n}")
            first.add(fmt_n(n), ratio(ns["ColdFirstLookup"], 5e6))
            if n >= 100000:
                walk.add(fmt_n(n), ratio(ns["ColdWalk"], ns["MemoryWalk"]))
                cte.add(fmt_n(n), ratio(ns["SqliteRecursiveCte"], ns["ColdWalk"]))
            point.add(fmt_n(n), ratio(ns["ColdLoadElement"], ns["SqliteReadRow"]))
            bulk.add(fmt_n(n), ratio(ns["ColdLoadAll"], ns["SqliteReadAll"]))
            build.add(fmt_n(n), ratio(ns["StoreBuild"], ns["SqliteInsertRows"]))
            rows.append(
                f"| {fmt_n(n)} | {fmt_ns(ns['ColdFirstLookup'])} | {fmt_ns(ns['ColdWalk'])} | "
                f"{fmt_ns(ns['MemoryWalk'])} | {fmt_x(ratio(ns['ColdWalk'], ns['MemoryWalk']))} | "
                f"{fmt_ns(ns['SqliteRecursiveCte'])} | {fmt_x(ratio(ns['SqliteRecursiveCte'], ns['ColdWalk']))} | "
                f"{fmt_ns(ns['ColdElementsOfFile'])} | {fmt_ns(ns['ColdCount'])} | {fmt_ns(ns['ColdLoadElement'])} | "
                f"{fmt_ns(ns['SqliteReadRow'])} | {fmt_ns(ns['ColdLoadAll'])} | {fmt_ns(ns['SqliteReadAll'])} | "
                f"{fmt_ns(ns['StoreBuild'])} | {fmt_ns(ns['SqliteInsertRows'])} | "
                f"{(b.get('log_bytes', 0) / 1e6 if b else 0):.3g} | {fmt_ns(ns['StoreClose'])} |")
        rows.append("")
        rows.append("Each figure in a process of its own, the best of three (one at 10^6), from the open on "
                    "but for the walk in memory, the element loads (per element) and the SQLite figures; "
                    "the store written through the library in one transaction, each build and the SQLite inserts "
                    "that follow it in processes of their own, in turn.")
        self.section("A graph opened cold over its store (files of 49 elements in CONTAINS trees, "
                     "REQUIRES between files, DERIVES across)", rows)

    # --- memory of a graph built in memory ---
    def memory(self):
        r = self.r
        sizes = r.sizes("GraphMemory")
        peak = self.target("Memory", "peak memory per item vs plain structs of the same fields and links", 2)
        rows = ["| items | graph peak B/item | plain peak B/item | ratio | graph heap B/item | plain heap B/item |",
                "|---:|---:|---:|---:|---:|---:|"]
        for n in sizes:
            g, p = r.get(f"GraphMemory/{n}"), r.get(f"PlainMemory/{n}")
            if not g or not p:
                continue
            gp, pp = g.get("peak_bytes_per_item"), p.get("peak_bytes_per_item")
            if n == sizes[-1]:
                peak.add(fmt_n(n), ratio(gp, pp))
            rows.append(f"| {fmt_n(n)} | {gp:.0f} | {pp:.0f} | {fmt_x(ratio(gp, pp))} | "
                        f"{g.get('heap_bytes_per_item', 0):.0f} | {p.get('heap_bytes_per_item', 0):.0f} |")
        rows.append("")
        rows.append("Each in a process of its own: peak resident set over what the process held before "
                    "building, and heap in use after, per item. The graph of the cold-store topology (1.25 "
                    "relationships per item) built through the public API, its indexes by id filled; the "
                    "peer holds the same fields and links in plain structs, one object each, with a hash "
                    "map by id. The target is judged at the largest size.")
        self.section("Memory of a graph in memory", rows)

    # --- plots ---
    def plot(self, name, title, sizes, series, _):
        # A line needs two sizes; with one, gnuplot has no range to draw.
        if len(sizes) < 2:
            return
        r = self.r
        data = self.out / f"{name}.dat"
        lines = ["# n " + " ".join(f'"{label}"' for label, _ in series)]
        for n in sizes:
            cells = []
            for _, key in series:
                if isinstance(key, tuple):  # the peer of a persistence benchmark
                    b = r.get(f"{key[0]}/{n}")
                    ns = b["ns"] / b["x_raw"] if b and b.get("x_raw") else None
                else:
                    ns = r.ns(f"{key}/{n}")
                cells.append("NaN" if ns is None else f"{ns / n:.6g}")
            lines.append(f"{n} " + " ".join(cells))
        data.write_text("\n".join(lines) + "\n")
        # Peers dashed.
        styles = [f"lw 2 dt {2 if isinstance(key, tuple) or key in PEERS else 1}" for _, key in series]
        plots = " , ".join(f"'{data}' using 1:{i + 2} with linespoints {styles[i]} title '{label}'"
                           for i, (label, _) in enumerate(series))
        totals = " , ".join(f"'{data}' using 1:($1*${i + 2}/1e6) with linespoints {styles[i]} title '{label}'"
                            for i, (label, _) in enumerate(series))
        script = f"""
set terminal pngcairo size 1400,560 font 'sans,10'
set output '{self.out / (name + '.png')}'
set multiplot layout 1,2 title '{title}: cost against graph size'
set logscale xy
set format x '10^{{%L}}'
set rmargin 5
set autoscale xfix
set offsets graph 0.03, graph 0.03, 0, 0
set grid
set key top left
set xlabel 'items'
set ylabel 'total time (ms)'
set title 'total (a line of slope 1 is linear growth)'
plot {totals}
set ylabel 'time per item (ns)'
set title 'per item (flat is linear growth)'
plot {plots}
unset multiplot
"""
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
        data.unlink()
        self.plots.append((title, f"{name}.png"))

    # --- writing ---
    def write(self, commit, machine):
        r = self.r
        out = []
        ctx = r.context
        out.append("# Benchmark report")
        out.append("")
        out.append(f"- Date: {ctx.get('date', '-')}")
        out.append(f"- Commit: `{commit}`")
        out.append(f"- Machine: {machine}")
        out.append(f"- Load average when the run began: {', '.join(f'{x:.2f}' for x in ctx.get('load_avg', []))}")
        out.append(f"- Sizes: BENCH_MAX={os.environ.get('BENCH_MAX') or 'unset (every size)'}; "
                   f"each benchmark for at least {os.environ.get('BENCH_MIN_TIME', '0.2')} s")
        if r.runs:
            total = sum(v["seconds"] for v in r.runs.values())
            out.append("- Programs: " + "; ".join(
                f"bench_{k} {v['seconds']:.0f} s, peak RSS {v['max_rss_mb']:.0f} MB" for k, v in r.runs.items())
                + f"; {total / 60:.1f} min in all")
        out.append("")
        out.append("Every figure is set against its peer measured in the same run, as a ratio; the "
                   "machine is shared, so absolute times vary from run to run more than ratios do.")
        if r.errors:
            out.append("")
            out.append("Benchmarks that reported an error: " + "; ".join(r.errors))
        out.append("")
        out.append("## Targets")
        out.append("")
        out.append("| area | target | bound | verdict | by how much | figures |")
        out.append("|---|---|---:|---|---|---|")
        for t in self.targets:
            verdict, how = t.verdict()
            bound = f"{'<=' if t.at_most else '>='} {t.bound:g}x"
            out.append(f"| {t.area} | {t.text} | {bound} | **{verdict}** | {how} | {t.figures()} |")
        out.append("")
        out.append(f"Linear growth: cost per item at the largest size at most {LINEAR_SLACK:g}x that at the "
                   "smallest; the peer's growth over the same sizes stands beside it (Boost.Graph for the "
                   "walk).")
        for title, lines in self.sections:
            out.append("")
            out.append(f"## {title}")
            out.append("")
            out.extend(lines)
        if self.plots:
            out.append("")
            out.append("## Plots")
            for title, png in self.plots:
                out.append("")
                out.append(f"![{title}]({png})")
        notes = ROOT / "bench" / "report-notes.md"
        if notes.exists():
            out.append("")
            out.append(notes.read_text().rstrip())
        (self.out / "report.md").write_text("\n".join(out) + "\n")


def machine():
    model, cpus = platform.processor() or "-", os.cpu_count()
    try:
        for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "Model name":
                model = value.strip()
    except OSError:
        pass
    return f"{model}, {cpus} cores, {platform.system()} {platform.release()}"


def commit():
    def git(*args):
        return subprocess.run(["git", "-C", str(ROOT), *args], capture_output=True, text=True).stdout.strip()

    head = git("rev-parse", "HEAD") or "-"
    return head + (" (with uncommitted changes)" if git("status", "--porcelain", "--untracked-files=no") else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build" / "bench"))
    parser.add_argument("--out", default=str(ROOT / "build" / "bench-report"))
    parser.add_argument("--report-only", action="store_true")
    args = parser.parse_args()
    build, out = Path(args.build), Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    results = build / "results"
    if not args.report_only:
        run_programs(build, results)
    report = Report(Results(results), out)
    report.lookups()
    report.additions()
    report.expressions()
    report.persistence()
    report.traversal()
    report.named()
    report.cold()
    report.memory()
    report.write(commit(), machine())
    print(f"wrote {out / 'report.md'}")


if __name__ == "__main__":
    main()
